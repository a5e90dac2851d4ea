/*
 * Builds the network path from NetworkManager's D-Bus properties and rebuilds it on changes. The
 * read goes from the manager's state to the primary connection, then to that connection's first
 * device for the kind and interface; where a step finds nothing, the path filled in so far is
 * returned. Signals only trigger a fresh read; their contents are not used.
 */
#include "host/meter/linux/nm_path_monitor.h"

#include "host/meter/linux/dbus_properties.h"
#include "host/meter/linux/network_manager.h"

namespace {

// A device type other than these three leaves all the flags false.
void setKind(NetworkPath& path, unsigned deviceType) {
  path.usesWifi = deviceType == NetworkManager::deviceWifi;
  path.usesEthernet = deviceType == NetworkManager::deviceEthernet;
  path.usesCellular = deviceType == NetworkManager::deviceModem;
}

}  // namespace

NetworkPath readNetworkManagerPath(const QDBusConnection& bus) {
  using namespace NetworkManager;
  const auto manager = DBusProperties::all(bus, service, NetworkManager::path, interface);
  NetworkPath path;
  // A failed call gives an empty map, whose State reads as 0, so the path stays unsatisfied.
  if (manager.value(QStringLiteral("State")).toUInt() < connectedSite) return path;
  path.satisfied = true;
  const auto metered = manager.value(QStringLiteral("Metered")).toUInt();
  path.expensive = metered == meteredYes || metered == meteredGuessYes;

  const auto primary = DBusProperties::objectPath(manager.value(QStringLiteral("PrimaryConnection")));
  if (primary.isEmpty()) return path;
  const auto devices = DBusProperties::objectPaths(
      DBusProperties::one(bus, service, primary, activeConnection, QStringLiteral("Devices")));
  if (devices.isEmpty()) return path;
  const auto properties = DBusProperties::all(bus, service, devices.constFirst(), device);
  setKind(path, properties.value(QStringLiteral("DeviceType")).toUInt());
  // A modem's control device differs from the interface that carries its traffic.
  path.interfaceName = properties.value(QStringLiteral("IpInterface")).toString();
  if (path.interfaceName.isEmpty()) path.interfaceName = properties.value(QStringLiteral("Interface")).toString();
  return path;
}

// The read function holds its own copy of the connection and does not refer to the monitor.
NetworkManagerPathMonitor::NetworkManagerPathMonitor(QDBusConnection bus)
    : bus(bus), reporter(PathReporter::create([bus] { return readNetworkManagerPath(bus); })) {}

bool NetworkManagerPathMonitor::isRunning(const QDBusConnection& bus) {
  return bus.isConnected() && DBusProperties::hasOwner(bus, NetworkManager::service);
}

void NetworkManagerPathMonitor::start(Handler handler, SerialQueue& queue) {
  // Both subscriptions are made before the reporter starts, so a change during its start still
  // leads to a refresh.
  relay = std::make_unique<DBusSignalRelay>([this](const QDBusMessage&) { reporter->refresh(); });
  bus.connect(NetworkManager::service, NetworkManager::path, QStringLiteral("org.freedesktop.DBus.Properties"),
              QStringLiteral("PropertiesChanged"), relay.get(), SLOT(relay(QDBusMessage)));
  watcher =
      std::make_unique<QDBusServiceWatcher>(NetworkManager::service, bus, QDBusServiceWatcher::WatchForOwnerChange);
  // This fires both when NetworkManager leaves the bus and when it returns, cases in which
  // PropertiesChanged alone need not report the change.
  QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, [this] { reporter->refresh(); });
  reporter->start(std::move(handler), queue);
}
