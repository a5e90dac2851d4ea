/*
 * Runs one request and its answer over a NetlinkSocket: takes a fresh sequence number, sends the
 * request, and parses each datagram as it arrives until the parser reports the end. The same
 * number goes into the request and the parser, which is how change events and late answers on the
 * socket are kept out.
 */
#include "host/metering/linux/netlink_queries.h"

#include <iterator>

namespace {

template <typename T>
void append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

std::optional<std::vector<NetlinkLink>> askLinks(NetlinkSocket& socket, bool dump, std::uint32_t index) {
  const auto sequence = socket.nextSequence();
  std::vector<NetlinkLink> links;
  int error = 0;
  const bool complete = socket.ask(netlinkLinkRequest(dump, index, sequence), [&](std::span<const std::uint8_t> bytes) {
    auto answer = parseNetlinkLinks(bytes, sequence);
    // Overwriting is enough: an error also sets `done`, so no later datagram can clear it.
    error = answer.error;
    append(links, answer.links);
    // A single interface is answered with one message and no NLMSG_DONE.
    return answer.done || answer.single;
  });
  // ask() also succeeds when the kernel's answer is an error, so both are tested; links gathered
  // before a failure are dropped, not returned as a full list.
  if (!complete || error != 0) return std::nullopt;
  return links;
}

std::optional<std::vector<NetlinkRoute>> askRoutes(NetlinkSocket& socket, std::uint8_t family) {
  const auto sequence = socket.nextSequence();
  std::vector<NetlinkRoute> routes;
  int error = 0;
  const bool complete = socket.ask(netlinkRouteRequest(family, sequence), [&](std::span<const std::uint8_t> bytes) {
    auto answer = parseNetlinkRoutes(bytes, sequence);
    error = answer.error;
    append(routes, answer.routes);
    // No test for a single message is needed, as parseNetlinkRoutes already counts one without
    // NLM_F_MULTI as done.
    return answer.done;
  });
  if (!complete || error != 0) return std::nullopt;
  return routes;
}
