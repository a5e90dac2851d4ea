#pragma once

#include <memory>

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

// A D-Bus daemon of the test's own, started on construction and stopped on destruction (or when the
// test process dies). Connections made through it are closed first.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();

  bool isRunning() const { return !address.isEmpty(); }
  // A new connection to the bus under the given connection name.
  QDBusConnection connect(const QString& name);

 private:
  QProcess daemon;
  QString address;
  QStringList names;
};
