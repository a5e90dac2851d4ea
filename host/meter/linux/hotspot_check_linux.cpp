#include <QDBusConnection>

#include "host/meter/dhcp_lease_linux.h"
#include "host/meter/hotspot_check.h"

bool androidHotspotLease() { return androidHotspotLease(QDBusConnection::systemBus(), LeaseFolders()); }
