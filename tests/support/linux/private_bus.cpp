/*
 * Runs a dbus-daemon child process and opens named connections to the address it prints.
 */
#include "tests/support/linux/private_bus.h"

#include <signal.h>
#include <sys/prctl.h>

PrivateBus::PrivateBus() {
  daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
  if (!daemon.waitForStarted(5000)) return;
  // Output may arrive in pieces, so this waits for a complete line.
  while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
  }
  address = QString::fromUtf8(daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  // Qt keeps named connections in a global registry until disconnected by name.
  for (const auto& name : names) QDBusConnection::disconnectFromBus(name);
  daemon.terminate();
  if (!daemon.waitForFinished(5000)) daemon.kill();
  daemon.waitForFinished(1000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
  names << name;
  return QDBusConnection::connectToBus(address, name);
}
