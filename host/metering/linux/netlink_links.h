#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/metering/traffic_counters.h"

// One RTM_NEWLINK message of an rtnetlink answer.
struct NetlinkLink {
  std::uint32_t index = 0;
  std::uint16_t type = 0;             // ifi_type, the ARPHRD_* hardware type
  std::uint32_t flags = 0;            // ifi_flags, IFF_UP, IFF_RUNNING, …
  std::string name;                   // IFLA_IFNAME, UTF-8 with invalid bytes replaced
  std::optional<IfaceBytes> stats64;  // IFLA_STATS64
  std::optional<IfaceBytes> stats32;  // IFLA_STATS, the older 32-bit counters
};

// What one or more received datagrams of an RTM_GETLINK answer hold.
struct NetlinkLinks {
  std::vector<NetlinkLink> links;
  bool done = false;    // NLMSG_DONE, an acknowledgement or an error ended the answer
  bool single = false;  // a link message without NLM_F_MULTI: the whole answer to a one-link request
  int error = 0;        // the negative errno of an NLMSG_ERROR, 0 otherwise
};

// Parses received rtnetlink bytes. Every length is checked against the buffer; a malformed message
// ends the walk, keeping what came before it. Links without a name are left out. With `sequence`,
// messages of other requests (change events, late answers) are passed over.
NetlinkLinks parseNetlinkLinks(std::span<const std::uint8_t> bytes,
                               std::optional<std::uint32_t> sequence = std::nullopt);

// The request for the whole interface list (`dump` true) or for the interface `index` alone.
std::vector<std::uint8_t> netlinkLinkRequest(bool dump, std::uint32_t index, std::uint32_t sequence);
