/*
 * Chooses where news of the network path comes from: NetworkManager when it runs on the system
 * bus, otherwise rtnetlink, with the reason for falling back written to the log.
 */
#include <cstring>

#include <QDBusConnection>

#include "host/meter/linux/netlink_path_monitor.h"
#include "host/meter/linux/nm_path_monitor.h"
#include "host/meter/path_monitor.h"

std::unique_ptr<PathMonitor> makePathMonitor(std::function<void(const QString&)> log) {
  const auto bus = QDBusConnection::systemBus();
  if (NetworkManagerPathMonitor::isRunning(bus)) {
    log(QStringLiteral("Path monitor: NetworkManager"));
    return std::make_unique<NetworkManagerPathMonitor>(bus);
  }
  const QString why =
      bus.isConnected() ? QStringLiteral("NetworkManager is not running") : QStringLiteral("no system bus");
  auto monitor = std::make_unique<NetlinkPathMonitor>();
  // A monitor whose socket failed to open is still returned, so the caller gets an object either
  // way.
  if (const int error = monitor->openError())
    log(QStringLiteral("Path monitor: none (%1; rtnetlink: %2), reporting no network")
            .arg(why, QString::fromLocal8Bit(std::strerror(error))));
  else
    log(QStringLiteral("Path monitor: rtnetlink (%1)").arg(why));
  return monitor;
}
