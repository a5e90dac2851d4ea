#pragma once

#include <QString>

// NetworkManager's names on the system bus, shared by the path monitor and the hotspot check.
namespace NetworkManager {

inline const QString service = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString path = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString interface = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString activeConnection = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString device = QStringLiteral("org.freedesktop.NetworkManager.Device");
inline const QString dhcp4Config = QStringLiteral("org.freedesktop.NetworkManager.DHCP4Config");

// NMState: a default route exists (the connectivity check may still fail behind a portal).
constexpr unsigned connectedSite = 60;
// NMMetered
constexpr unsigned meteredYes = 1;
constexpr unsigned meteredGuessYes = 3;
// NMDeviceType
constexpr unsigned deviceEthernet = 1;
constexpr unsigned deviceWifi = 2;
constexpr unsigned deviceModem = 8;

}  // namespace NetworkManager
