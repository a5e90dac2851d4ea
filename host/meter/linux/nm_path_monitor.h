#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusServiceWatcher>

#include "host/meter/linux/dbus_signal_relay.h"
#include "host/meter/path_monitor.h"
#include "host/meter/path_reporter.h"

// The path as NetworkManager sees it: satisfied from its state, expensive from its Metered property
// (yes or guess-yes), the kind and interface from the primary connection's first device. Follows the
// manager's property changes and NetworkManager restarting.
class NetworkManagerPathMonitor : public PathMonitor {
 public:
  // `bus` is the system bus, or in tests a private one with a stand-in service.
  explicit NetworkManagerPathMonitor(QDBusConnection bus);

  static bool isRunning(const QDBusConnection& bus);

  // Call on a thread with a Qt event loop; the change signals arrive there.
  void start(Handler handler, SerialQueue& queue) override;
  NetworkPath currentPath() const override { return reporter->current(); }

 private:
  QDBusConnection bus;
  std::shared_ptr<PathReporter> reporter;
  std::unique_ptr<DBusSignalRelay> relay;
  std::unique_ptr<QDBusServiceWatcher> watcher;
};

// Reads the path from NetworkManager; blocking. No network when it does not answer.
NetworkPath readNetworkManagerPath(const QDBusConnection& bus);
