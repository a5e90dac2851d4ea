/*
 * Builds RTM_GETLINK requests and turns the answers into NetlinkLink records. parseNetlinkLinks
 * lets netlink::walkMessages split the bytes, hands each long enough link message to parseLink,
 * which reads the fixed record and then its attributes, and copies over how the walk ended.
 * Nothing is kept between calls, so an answer spread over several datagrams is parsed one call at
 * a time and joined by the caller.
 */
#include "host/metering/linux/netlink_links.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <sys/socket.h>

#include <algorithm>

#include <QString>

#include "host/metering/linux/netlink_messages.h"

namespace {

using netlink::readAt;

// Sizes and offsets of the kernel's records.
constexpr std::size_t ifinfoSize = 16;    // struct ifinfomsg
constexpr std::size_t ifinfoTypeAt = 2;   // ifi_type
constexpr std::size_t ifinfoIndexAt = 4;  // ifi_index
constexpr std::size_t ifinfoFlagsAt = 8;  // ifi_flags
// The byte counters follow the two packet counters, 4 bytes each here and 8 bytes each in the
// 64-bit record.
constexpr std::size_t stats32RxAt = 8;    // rtnl_link_stats.rx_bytes
constexpr std::size_t stats32TxAt = 12;   // rtnl_link_stats.tx_bytes
constexpr std::size_t stats64RxAt = 16;   // rtnl_link_stats64.rx_bytes
constexpr std::size_t stats64TxAt = 24;   // rtnl_link_stats64.tx_bytes

std::string decodeName(std::span<const std::uint8_t> payload) {
  // The kernel ends the name with a zero byte; without one the whole payload is taken.
  const auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
  const auto length = static_cast<qsizetype>(end - payload.begin());
  return QString::fromUtf8(reinterpret_cast<const char*>(payload.data()), length).toStdString();
}

// `body` must hold at least ifinfoSize bytes, because readAt checks no bounds; parseNetlinkLinks
// tests this first.
NetlinkLink parseLink(std::span<const std::uint8_t> body) {
  NetlinkLink link;
  link.index = static_cast<std::uint32_t>(readAt<std::int32_t>(body, ifinfoIndexAt));
  link.type = readAt<std::uint16_t>(body, ifinfoTypeAt);
  link.flags = readAt<std::uint32_t>(body, ifinfoFlagsAt);
  netlink::walkAttributes(body, ifinfoSize, [&](std::uint16_t type, std::span<const std::uint8_t> payload) {
    if (type == IFLA_IFNAME) {
      link.name = decodeName(payload);
    } else if (type == IFLA_STATS64 && payload.size() >= stats64TxAt + 8) {
      // The size test asks only for the 32 bytes up to the end of tx_bytes, so records of
      // different total lengths are accepted.
      link.stats64 =
          IfaceBytes{readAt<std::uint64_t>(payload, stats64RxAt), readAt<std::uint64_t>(payload, stats64TxAt)};
    } else if (type == IFLA_STATS && payload.size() >= stats32TxAt + 4) {
      link.stats32 =
          IfaceBytes{readAt<std::uint32_t>(payload, stats32RxAt), readAt<std::uint32_t>(payload, stats32TxAt)};
    }
  });
  return link;
}

}  // namespace

NetlinkLinks parseNetlinkLinks(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> sequence) {
  NetlinkLinks result;
  const auto end = netlink::walkMessages(bytes, sequence, [&](const netlink::Message& message) {
    // False keeps the walk going, so a message of another type or one too short is skipped without
    // losing those after it.
    if (message.type != RTM_NEWLINK || message.body.size() < ifinfoSize) return false;
    auto link = parseLink(message.body);
    if (!link.name.empty()) result.links.push_back(std::move(link));
    // Set even when the link was dropped for having no name, since the message still was the whole
    // answer and the caller would otherwise wait for more.
    result.single = result.single || !(message.flags & NLM_F_MULTI);
    return false;
  });
  result.done = end.done;
  result.error = end.error;
  return result;
}

std::vector<std::uint8_t> netlinkLinkRequest(bool dump, std::uint32_t index, std::uint32_t sequence) {
  struct {
    nlmsghdr header;
    ifinfomsg info;
  } request{};
  // 16 bytes of header and 16 of ifinfomsg, 32 in all; the zero initialisation leaves the fields
  // not set here at 0.
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
  request.header.nlmsg_seq = sequence;
  request.info.ifi_family = AF_UNSPEC;
  request.info.ifi_index = dump ? 0 : static_cast<int>(index);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&request);
  return {raw, raw + sizeof request};
}
