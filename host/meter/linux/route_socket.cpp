/*
 * Asks the kernel over a netlink socket which interface carries the default route. primaryLink
 * dumps the routes of one address family, sorts the usable default routes by metric and then
 * queries their links in turn until one is up and running. Each request goes out through _send,
 * which stamps a new sequence number, and receiveReplies picks out the answers by that number,
 * because change events can arrive on the same socket.
 */
#include "host/meter/route_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both readers put a buffer of this size on the stack, so a calling thread needs 64 KiB to spare.
constexpr int receiveBuffer = 64 * 1024;

// The outgoing interface of a default route message, or 0 when it is not a usable default route of the
// main table.
int defaultRouteInterface(const nlmsghdr* message, unsigned* metric) {
  const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
  if (message->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return 0;
  // A destination prefix of length 0 matches every address, which makes a route the default one.
  // Blackhole and unreachable routes have a type other than RTN_UNICAST and drop out here.
  if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST || (route->rtm_flags & RTNH_F_LINKDOWN)) return 0;
  // rtm_table has only eight bits, so a larger table number comes in the RTA_TABLE attribute,
  // which replaces this value below.
  unsigned table = route->rtm_table;
  int index = 0;
  *metric = 0;
  int length = static_cast<int>(RTM_PAYLOAD(message));
  for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
    const auto payload = RTA_PAYLOAD(attribute);
    if (attribute->rta_type == RTA_OIF && payload >= sizeof(int)) {
      std::memcpy(&index, RTA_DATA(attribute), sizeof(int));
    } else if (attribute->rta_type == RTA_PRIORITY && payload >= sizeof(unsigned)) {
      // Without this attribute the metric stays 0, which sorts ahead of, say, 100.
      std::memcpy(metric, RTA_DATA(attribute), sizeof(unsigned));
    } else if (attribute->rta_type == RTA_TABLE && payload >= sizeof(unsigned)) {
      std::memcpy(&table, RTA_DATA(attribute), sizeof(unsigned));
    } else if (attribute->rta_type == RTA_MULTIPATH && index == 0 && payload >= sizeof(rtnexthop)) {
      // A route over several next hops: the first one stands for it.
      const auto* hop = static_cast<const rtnexthop*>(RTA_DATA(attribute));
      if (!(hop->rtnh_flags & RTNH_F_LINKDOWN)) index = hop->rtnh_ifindex;
    }
  }
  // The dump is not limited to one table, so routes of other tables, such as those for policy
  // routing, are turned away here.
  return table == RT_TABLE_MAIN ? index : 0;
}

}  // namespace

RouteSocket::RouteSocket(unsigned groups) {
  fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) {
    error = errno;
    return;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = groups;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
    // Saved before close can change errno. With fd back at -1 the other methods treat the socket
    // as never opened.
    error = errno;
    close(fd);
    fd = -1;
  }
}

RouteSocket::~RouteSocket() {
  if (fd >= 0) close(fd);
}

std::optional<PrimaryLink> RouteSocket::primaryLink() {
  if (fd < 0) return std::nullopt;
  // IPv6 is asked only when no IPv4 candidate has a running link.
  for (unsigned char family : {AF_INET, AF_INET6})
    for (int index : _defaultRouteIndexes(family))
      if (auto link = _runningLink(index)) return link;
  return std::nullopt;
}

void RouteSocket::drainEvents() {
  char buffer[receiveBuffer];
  for (;;) {
    if (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) continue;
    // ENOBUFS reports an overflow, after which events may still be queued, so reading goes on; an
    // empty queue gives EAGAIN and ends the loop.
    if (errno != EINTR && errno != ENOBUFS) return;
  }
}

bool RouteSocket::_send(void* request, unsigned length) {
  auto* header = static_cast<nlmsghdr*>(request);
  header->nlmsg_len = length;
  // Incremented before use, so the first request carries 1 and differs from change events, which
  // carry 0.
  header->nlmsg_seq = ++sequence;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return sendto(fd, request, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
         static_cast<ssize_t>(length);
}

namespace {

// Reads the replies to request `sequence` until the kernel says it is done; false on an error or when
// the kernel does not answer within a second (the socket is non-blocking, so poll first).
bool receiveReplies(int fd, unsigned sequence, const std::function<void(const nlmsghdr*)>& each) {
  // The messages are parsed in place, so the buffer needs the alignment of their header.
  alignas(nlmsghdr) char buffer[receiveBuffer];
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 1000) <= 0) return false;
    const auto received = recv(fd, buffer, sizeof buffer, 0);
    if (received < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    int length = static_cast<int>(received);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      // Change events (sequence 0) and late answers to an abandoned request are not ours.
      if (message->nlmsg_seq != sequence) continue;
      if (message->nlmsg_type == NLMSG_DONE) return true;
      // An error message with code 0 is an acknowledgement; a negative errno, such as -ENODEV for
      // a link that has vanished, fails the request.
      if (message->nlmsg_type == NLMSG_ERROR) {
        if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return false;
        return static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error == 0;
      }
      each(message);
      // A single answer has no multi flag and no NLMSG_DONE after it, so reading on would only run
      // into the timeout.
      if (!(message->nlmsg_flags & NLM_F_MULTI)) return true;
    }
  }
}

}  // namespace

std::vector<int> RouteSocket::_defaultRouteIndexes(unsigned char family) {
  struct {
    nlmsghdr header;
    rtmsg route;
  } request{};
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.route.rtm_family = family;
  if (!_send(&request, sizeof request)) return {};
  std::vector<std::pair<unsigned, int>> routes;  // metric, interface
  const bool complete = receiveReplies(fd, sequence, [&](const nlmsghdr* message) {
    if (message->nlmsg_type != RTM_NEWROUTE) return;
    unsigned metric = 0;
    if (const int index = defaultRouteInterface(message, &metric); index > 0) routes.emplace_back(metric, index);
  });
  // A partial dump could lack the route with the lowest metric, so it is not used at all.
  if (!complete) return {};
  // Ties keep the kernel's order: (100, 3), (50, 2), (100, 4) gives the interfaces 2, 3, 4.
  std::stable_sort(routes.begin(), routes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> indexes;
  for (const auto& route : routes) indexes.push_back(route.second);
  return indexes;
}

std::optional<PrimaryLink> RouteSocket::_runningLink(int index) {
  struct {
    nlmsghdr header;
    ifinfomsg link;
  } request{};
  request.header.nlmsg_type = RTM_GETLINK;
  // Without NLM_F_DUMP the kernel answers for the one link named by ifi_index.
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.link.ifi_family = AF_UNSPEC;
  request.link.ifi_index = index;
  if (!_send(&request, sizeof request)) return std::nullopt;
  std::optional<PrimaryLink> found;
  const bool complete = receiveReplies(fd, sequence, [&](const nlmsghdr* message) {
    if (message->nlmsg_type != RTM_NEWLINK || message->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
    const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
    if (!(link->ifi_flags & IFF_UP) || !(link->ifi_flags & IFF_RUNNING)) return;
    PrimaryLink result{link->ifi_index, {}, link->ifi_type};
    int length = static_cast<int>(IFLA_PAYLOAD(message));
    for (auto* attribute = IFLA_RTA(link); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
      if (attribute->rta_type == IFLA_IFNAME) {
        const auto* name = static_cast<const char*>(RTA_DATA(attribute));
        // strnlen stops at the terminating zero or at the end of the payload, whichever comes
        // first.
        result.name = QString::fromUtf8(name, static_cast<qsizetype>(strnlen(name, RTA_PAYLOAD(attribute))));
      }
    }
    found = result;
  });
  if (!complete || !found || found->name.isEmpty()) return std::nullopt;
  return found;
}
