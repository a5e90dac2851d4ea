#pragma once

#include <QString>

enum class InterfaceKind { wifi, ethernet, cellular, other };

// What kind of network interface `name` is, from what sysfs says about it under `sysfsNet` (normally
// /sys/class/net) and from its ARPHRD_* hardware type: a wireless or phy80211 entry means Wi-Fi; a
// uevent DEVTYPE of wwan, or a name beginning "ww" or "rmnet", a mobile modem; any other Ethernet-type
// link wired Ethernet.
InterfaceKind interfaceKind(const QString& name, unsigned short hardwareType,
                            const QString& sysfsNet = QStringLiteral("/sys/class/net"));
