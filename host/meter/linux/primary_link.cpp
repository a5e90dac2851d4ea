/*
 * Finds the interface behind the default route by asking for the routes of each address family and
 * then checking the link of each candidate.
 */
#include "host/meter/linux/primary_link.h"

#include <linux/if.h>
#include <sys/socket.h>

#include "host/metering/linux/netlink_queries.h"

namespace {

std::optional<PrimaryLink> runningLink(NetlinkSocket& socket, std::uint32_t index) {
  const auto links = askLinks(socket, false, index);
  if (!links || links->size() != 1) return std::nullopt;
  const auto& link = links->front();
  // A route can outlast its carrier, so a link that is not running is passed over for the next
  // candidate.
  if (!(link.flags & IFF_UP) || !(link.flags & IFF_RUNNING)) return std::nullopt;
  return PrimaryLink{static_cast<int>(link.index), QString::fromStdString(link.name), link.type};
}

}  // namespace

std::optional<PrimaryLink> primaryLink(NetlinkSocket& socket) {
  if (!socket.isOpen()) return std::nullopt;
  for (std::uint8_t family : {AF_INET, AF_INET6})
    if (const auto routes = askRoutes(socket, family))
      for (const auto index : defaultRouteInterfaces(*routes))
        if (auto link = runningLink(socket, index)) return link;
  return std::nullopt;
}
