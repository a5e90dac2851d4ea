#pragma once

#include <QByteArray>
#include <QString>

// Whether the primary interface's DHCP answer carries the vendor string "ANDROID_METERED", with which
// an Android phone's hotspot marks its network as metered. Blocking (it may read files and ask
// NetworkManager); never call it on the main thread. False on any failure.
bool androidHotspotLease();

// Whether a DHCP lease, in any of the text forms the DHCP clients store it in (plain text, or option
// bytes written as hex with or without colons), contains "ANDROID_METERED".
bool leaseSaysAndroidMetered(const QByteArray& lease);
