/*
 * Finds the primary link, then looks for the hotspot marker in the DHCP options NetworkManager
 * gives for it, or in the stored lease when NetworkManager is not running or gives none.
 */
#include <QDBusConnection>

#include "host/meter/dhcp_lease_linux.h"
#include "host/meter/hotspot_check.h"
#include "host/meter/nm_path_monitor.h"
#include "host/meter/route_socket.h"

bool androidHotspotLease() {
  RouteSocket routes;
  const auto link = routes.primaryLink();
  if (!link) return false;
  const auto bus = QDBusConnection::systemBus();
  if (NetworkManagerPathMonitor::isRunning(bus)) {
    if (const auto options = networkManagerDhcpOptions(bus, link->name); !options.isEmpty())
      return leaseSaysAndroidMetered(options);
  }
  return leaseSaysAndroidMetered(storedLease(link->name, link->index));
}
