#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

// Where the DHCP clients keep their leases.
struct LeaseFolders {
  QString dhclient = QStringLiteral("/var/lib/dhcp");                  // dhclient*.leases
  QString networkManager = QStringLiteral("/var/lib/NetworkManager");  // *-<interface>.lease
  QString networkd = QStringLiteral("/run/systemd/netif/leases");      // <interface index>
};

// Whether the DHCP answer of the interface that carries the default route (in the calling thread's
// network namespace) says "ANDROID_METERED": NetworkManager's options for it when NetworkManager runs on
// `systemBus` and has them, else the lease a DHCP client stored. False on any failure. Blocking.
bool androidHotspotLease(const QDBusConnection& systemBus, const LeaseFolders& folders);

// The DHCPv4 options NetworkManager holds for the device of `interfaceName`, one "name=value" line
// each; empty when it does not answer or the device got no address by DHCPv4. Blocking.
QByteArray networkManagerDhcpOptions(const QDBusConnection& bus, const QString& interfaceName);

// The newest lease a DHCP client stored for the interface: systemd-networkd's file for its index, else
// the last lease block for it in the newest dhclient or NetworkManager lease file; empty when none.
QByteArray storedLease(const QString& interfaceName, int interfaceIndex, const LeaseFolders& folders = {});
