/*
 * Runs the hotspot check on the system bus with the default lease folders.
 */
#include <QDBusConnection>

#include "host/meter/hotspot_check.h"
#include "host/meter/linux/dhcp_lease_linux.h"

bool androidHotspotLease() { return androidHotspotLease(QDBusConnection::systemBus(), LeaseFolders()); }
