#include "host/metering/netlink_links.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include <QString>

namespace {

// Sizes and offsets of the kernel's records, read field by field so that no record is ever
// assumed to be aligned or complete.
constexpr std::size_t headerSize = 16;               // struct nlmsghdr
constexpr std::size_t ifinfoSize = 16;               // struct ifinfomsg
constexpr std::size_t ifinfoIndexAt = 4;             // ifi_index
constexpr std::size_t attributeSize = 4;             // struct rtattr
constexpr std::size_t stats32RxAt = 8;               // rtnl_link_stats.rx_bytes
constexpr std::size_t stats32TxAt = 12;              // rtnl_link_stats.tx_bytes
constexpr std::size_t stats64RxAt = 16;              // rtnl_link_stats64.rx_bytes
constexpr std::size_t stats64TxAt = 24;              // rtnl_link_stats64.tx_bytes
constexpr std::uint16_t attributeTypeMask = 0x3fff;  // without NLA_F_NESTED and NLA_F_NET_BYTEORDER

template <typename T>
T readAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

constexpr std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

std::string decodeName(std::span<const std::uint8_t> payload) {
  const auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
  const auto length = static_cast<qsizetype>(end - payload.begin());
  return QString::fromUtf8(reinterpret_cast<const char*>(payload.data()), length).toStdString();
}

NetlinkLink parseLink(std::span<const std::uint8_t> body) {
  NetlinkLink link;
  link.index = static_cast<std::uint32_t>(readAt<std::int32_t>(body, ifinfoIndexAt));
  std::size_t at = ifinfoSize;
  while (at + attributeSize <= body.size()) {
    const auto length = readAt<std::uint16_t>(body, at);
    const auto type = readAt<std::uint16_t>(body, at + 2) & attributeTypeMask;
    if (length < attributeSize || length > body.size() - at) break;
    const auto payload = body.subspan(at + attributeSize, length - attributeSize);
    if (type == IFLA_IFNAME) {
      link.name = decodeName(payload);
    } else if (type == IFLA_STATS64 && payload.size() >= stats64TxAt + 8) {
      link.stats64 =
          IfaceBytes{readAt<std::uint64_t>(payload, stats64RxAt), readAt<std::uint64_t>(payload, stats64TxAt)};
    } else if (type == IFLA_STATS && payload.size() >= stats32TxAt + 4) {
      link.stats32 =
          IfaceBytes{readAt<std::uint32_t>(payload, stats32RxAt), readAt<std::uint32_t>(payload, stats32TxAt)};
    }
    at += align4(length);
  }
  return link;
}

}  // namespace

NetlinkLinks parseNetlinkLinks(std::span<const std::uint8_t> bytes) {
  NetlinkLinks result;
  std::size_t at = 0;
  while (!result.done && at + headerSize <= bytes.size()) {
    const auto length = readAt<std::uint32_t>(bytes, at);
    const auto type = readAt<std::uint16_t>(bytes, at + 4);
    if (length < headerSize || length > bytes.size() - at) break;
    const auto body = bytes.subspan(at + headerSize, length - headerSize);
    if (type == NLMSG_DONE) {
      result.done = true;
    } else if (type == NLMSG_ERROR) {
      result.done = true;
      if (body.size() >= 4) result.error = readAt<std::int32_t>(body, 0);
    } else if (type == RTM_NEWLINK && body.size() >= ifinfoSize) {
      auto link = parseLink(body);
      if (!link.name.empty()) result.links.push_back(std::move(link));
    }
    at += align4(length);
  }
  return result;
}

std::vector<std::uint8_t> netlinkLinkRequest(bool dump, std::uint32_t index, std::uint32_t sequence) {
  struct {
    nlmsghdr header;
    ifinfomsg info;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
  request.header.nlmsg_seq = sequence;
  request.info.ifi_family = AF_UNSPEC;
  request.info.ifi_index = dump ? 0 : static_cast<int>(index);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&request);
  return {raw, raw + sizeof request};
}
