#pragma once

#include <sys/types.h>

#include <memory>

#include <QDBusConnection>

#include "host/meter/linux/dbus_signal_relay.h"
#include "host/meter/session_monitor.h"

// The displays from the screen saver's ActiveChanged on the session bus (GNOME's, else the freedesktop
// one; the log says which); the session from logind's Active property of the process's session (or,
// for a program started outside any session, the user's graphical session) on the system bus.
class DBusSessionMonitor : public SessionMonitor {
 public:
  // The two buses are the user's and the system's, or in tests a private one with stand-in services.
  DBusSessionMonitor(QDBusConnection sessionBus, QDBusConnection systemBus, std::function<void(const QString&)> log,
                     pid_t pid);

  void start(Handlers handlers) override;

 private:
  void _followScreenSaver();
  void _followLogind();
  QString _ownSession();
  void _displaysAsleep(bool asleep);
  void _sessionInactive(bool inactive);
  void _sessionPropertiesChanged(const QDBusMessage& message);

  QDBusConnection sessionBus;
  QDBusConnection systemBus;
  std::function<void(const QString&)> log;
  pid_t pid;
  Handlers handlers;
  bool asleep = false;
  bool inactive = false;
  QString sessionPath;
  std::unique_ptr<DBusSignalRelay> screenSaverRelay;
  std::unique_ptr<DBusSignalRelay> sessionRelay;
};
