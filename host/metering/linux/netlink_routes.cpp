/*
 * Builds RTM_GETROUTE dump requests, turns the answers into NetlinkRoute records and picks the
 * default-route interfaces from them. parseNetlinkRoutes walks the messages and parseRoute reads
 * each one, first the fixed record and then the attributes that refine it. defaultRouteInterfaces
 * works on the finished list, so routes from several datagrams or of both families can be joined
 * before it ranks them.
 */
#include "host/metering/linux/netlink_routes.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <algorithm>

#include "host/metering/linux/netlink_messages.h"

namespace {

using netlink::readAt;

// Sizes and offsets of the kernel's records.
constexpr std::size_t rtmsgSize = 12;      // struct rtmsg
constexpr std::size_t familyAt = 0;        // rtm_family
constexpr std::size_t destinationAt = 1;   // rtm_dst_len
constexpr std::size_t tableAt = 4;         // rtm_table
constexpr std::size_t typeAt = 7;          // rtm_type
constexpr std::size_t flagsAt = 8;         // rtm_flags
constexpr std::size_t nexthopSize = 8;     // struct rtnexthop
constexpr std::size_t nexthopFlagsAt = 2;  // rtnh_flags
constexpr std::size_t nexthopIndexAt = 4;  // rtnh_ifindex

// `body` must hold at least rtmsgSize bytes, which parseNetlinkRoutes tests, since neither the
// indexing nor readAt checks bounds.
NetlinkRoute parseRoute(std::span<const std::uint8_t> body) {
  NetlinkRoute route;
  route.family = body[familyAt];
  route.destinationLength = body[destinationAt];
  // This field has only 8 bits; an RTA_TABLE attribute, read later, replaces it with the full
  // 32-bit table number.
  route.table = body[tableAt];
  route.type = body[typeAt];
  route.linkDown = readAt<std::uint32_t>(body, flagsAt) & RTNH_F_LINKDOWN;
  netlink::walkAttributes(body, rtmsgSize, [&](std::uint16_t type, std::span<const std::uint8_t> payload) {
    if (type == RTA_OIF && payload.size() >= 4) {
      // Assigned without a condition, so RTA_OIF wins over a next hop whichever of the two
      // attributes comes first.
      route.interface = readAt<std::uint32_t>(payload, 0);
    } else if (type == RTA_PRIORITY && payload.size() >= 4) {
      route.metric = readAt<std::uint32_t>(payload, 0);
    } else if (type == RTA_TABLE && payload.size() >= 4) {
      route.table = readAt<std::uint32_t>(payload, 0);
    } else if (type == RTA_MULTIPATH && route.interface == 0 && payload.size() >= nexthopSize) {
      // A route over several next hops: the first one stands for it.
      if (!(payload[nexthopFlagsAt] & RTNH_F_LINKDOWN))
        route.interface = readAt<std::uint32_t>(payload, nexthopIndexAt);
    }
  });
  return route;
}

}  // namespace

bool NetlinkRoute::isUsableDefault() const {
  // A destination length of 0 matches every address. Interface 0 means that no attribute named
  // one, so there is nothing to report for such a route.
  return destinationLength == 0 && type == RTN_UNICAST && !linkDown && table == RT_TABLE_MAIN && interface > 0;
}

NetlinkRoutes parseNetlinkRoutes(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> sequence) {
  NetlinkRoutes result;
  const auto end = netlink::walkMessages(bytes, sequence, [&](const netlink::Message& message) {
    // A route message too short for its fixed record is left out, but still counts for the end
    // test below.
    if (message.type == RTM_NEWROUTE && message.body.size() >= rtmsgSize)
      result.routes.push_back(parseRoute(message.body));
    // A message without NLM_F_MULTI is not part of a series, so no NLMSG_DONE will follow it and
    // the walk ends here.
    return !(message.flags & NLM_F_MULTI);
  });
  result.done = end.done;
  result.error = end.error;
  return result;
}

std::vector<std::uint8_t> netlinkRouteRequest(std::uint8_t family, std::uint32_t sequence) {
  struct {
    nlmsghdr header;
    rtmsg route;
  } request{};
  // 16 bytes of header and 12 of rtmsg, 28 in all.
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = sequence;
  request.route.rtm_family = family;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&request);
  return {raw, raw + sizeof request};
}

std::vector<std::uint32_t> defaultRouteInterfaces(const std::vector<NetlinkRoute>& routes) {
  std::vector<NetlinkRoute> usable;
  std::copy_if(routes.begin(), routes.end(), std::back_inserter(usable),
               [](const NetlinkRoute& route) { return route.isUsableDefault(); });
  // A route without RTA_PRIORITY has metric 0 and so comes first. Metrics 600, 100, 0 are ordered
  // 0, 100, 600.
  std::stable_sort(usable.begin(), usable.end(), [](const auto& a, const auto& b) { return a.metric < b.metric; });
  std::vector<std::uint32_t> interfaces;
  // An interface with several usable default routes appears once for each; an empty result means
  // there is none.
  for (const auto& route : usable) interfaces.push_back(route.interface);
  return interfaces;
}
