#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One RTM_NEWROUTE message of an rtnetlink answer.
struct NetlinkRoute {
  std::uint8_t family = 0;             // rtm_family
  std::uint8_t destinationLength = 0;  // rtm_dst_len; 0 for a default route
  std::uint8_t type = 0;               // rtm_type, RTN_UNICAST, …
  std::uint32_t table = 0;             // RTA_TABLE, else rtm_table
  bool linkDown = false;               // RTNH_F_LINKDOWN in rtm_flags
  std::uint32_t interface = 0;         // RTA_OIF, else the first next hop of RTA_MULTIPATH that is up
  std::uint32_t metric = 0;            // RTA_PRIORITY

  // A unicast default route of the main table whose link is not down.
  bool isUsableDefault() const;
};

// What one or more received datagrams of an RTM_GETROUTE answer hold.
struct NetlinkRoutes {
  std::vector<NetlinkRoute> routes;
  bool done = false;  // NLMSG_DONE, an error, or a message without NLM_F_MULTI ended the answer
  int error = 0;      // the negative errno of an NLMSG_ERROR, 0 otherwise
};

// Parses received rtnetlink bytes. Every length is checked against the buffer; a malformed message
// ends the walk, keeping what came before it. With `sequence`, messages of other requests (change
// events, late answers) are passed over.
NetlinkRoutes parseNetlinkRoutes(std::span<const std::uint8_t> bytes,
                                 std::optional<std::uint32_t> sequence = std::nullopt);

// The request for every route of `family` (AF_INET, AF_INET6).
std::vector<std::uint8_t> netlinkRouteRequest(std::uint8_t family, std::uint32_t sequence);

// The interfaces of the usable default routes, lowest metric first (equal metrics in answer order).
std::vector<std::uint32_t> defaultRouteInterfaces(const std::vector<NetlinkRoute>& routes);
