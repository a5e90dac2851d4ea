#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

// Moves the calling thread into a fresh, unnamed network namespace and back out on destruction; the
// namespace disappears with its last socket, even when the test dies. Programs started from this
// thread run inside it.
class NetworkNamespace {
 public:
  NetworkNamespace() : original(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    entered = original >= 0 && unshare(CLONE_NEWNET) == 0;
  }
  ~NetworkNamespace() {
    if (entered) setns(original, CLONE_NEWNET);
    if (original >= 0) close(original);
  }
  bool isEntered() const { return entered; }

  static void ip(const QStringList& arguments) {
    QProcess ip;
    ip.start("ip", arguments);
    ASSERT_TRUE(ip.waitForFinished(5000));
    ASSERT_EQ(ip.exitCode(), 0) << "ip " << arguments.join(' ').toStdString() << ": "
                                << ip.readAllStandardError().toStdString();
  }
  static void veth(const QString& name, const QString& address) {
    ip({"link", "add", name, "type", "veth", "peer", "name", name + "p"});
    ip({"link", "set", name + "p", "up"});
    ip({"link", "set", name, "up"});
    ip({"addr", "add", address, "dev", name});
  }

 private:
  int original;
  bool entered = false;
};
