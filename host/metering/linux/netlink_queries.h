#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/metering/linux/netlink_links.h"
#include "host/metering/linux/netlink_routes.h"
#include "host/metering/linux/netlink_socket.h"

// The questions asked of the kernel over a NetlinkSocket. None when any step fails or the kernel
// answers with an error. Blocking, at most a second per datagram.

// Every interface (`dump` true) or the interface `index` alone.
std::optional<std::vector<NetlinkLink>> askLinks(NetlinkSocket& socket, bool dump, std::uint32_t index);
// Every route of `family` (AF_INET, AF_INET6).
std::optional<std::vector<NetlinkRoute>> askRoutes(NetlinkSocket& socket, std::uint8_t family);
