/*
 * Reads interface names, indexes and 64-bit byte counters out of two macOS records: a buffer of
 * if_msghdr2 messages laid end to end, and a single ifmibdata. The layouts are spelled out as byte
 * offsets, so the parsers need no system headers and work on plain bytes. parseInterfaceList2
 * steps through the messages and leaves each candidate to linkOf, while parseIfmibdata reads fixed
 * places after one size check.
 */
#include "host/metering/mac_buffers.h"

#include <algorithm>
#include <cstring>

#include <QString>

namespace {

// struct if_msghdr2 (160 bytes) followed by struct sockaddr_dl.
constexpr std::size_t minimumMessage = 112;
constexpr std::size_t msghdr2Size = 160;
constexpr std::size_t typeAt = 3;          // ifm_type
constexpr std::size_t indexAt = 12;        // ifm_index
constexpr std::size_t ibytesAt = 96;       // ifm_data.ifi_ibytes
constexpr std::size_t obytesAt = 104;      // ifm_data.ifi_obytes
// Counted from the start of the message: the sockaddr_dl begins at 160, so its family is at 160 +
// 1, its name length at 160 + 5 and its name at 160 + 8.
constexpr std::size_t familyAt = 161;      // sdl_family
constexpr std::size_t nameLengthAt = 165;  // sdl_nlen
constexpr std::size_t nameAt = 168;        // sdl_data
constexpr std::uint8_t rtmIfinfo2 = 0x12;
constexpr std::uint8_t afLink = 18;

// struct ifmibdata: the name first, then ifmd_data with its 64-bit counters.
constexpr std::size_t mibNameSize = 16;
constexpr std::size_t mibIbytesAt = 116;
constexpr std::size_t mibObytesAt = 124;

// Copies the bytes because a value may be unaligned: the counters at 116 and 124 are not on 8-byte
// boundaries. The caller checks the bounds.
template <typename T>
T readAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::string decodeUtf8(std::span<const std::uint8_t> bytes) {
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
      .toStdString();
}

// The named link of the message at `p` that ends at `end`, or none.
std::optional<ListedLink> linkOf(std::span<const std::uint8_t> buffer, std::size_t p, std::size_t end) {
  // Covers all the fixed fields read below, the last of which ends before the name at 168. The
  // name has its own check: "en0" needs 171 bytes.
  if (end < p + nameAt) return std::nullopt;
  const std::size_t nameLength = buffer[p + nameLengthAt];
  if (buffer[p + familyAt] != afLink || nameLength == 0 || p + nameAt + nameLength > end) return std::nullopt;
  ListedLink link;
  link.name = decodeUtf8(buffer.subspan(p + nameAt, nameLength));
  link.index = readAt<std::uint16_t>(buffer, p + indexAt);
  link.bytes = {readAt<std::uint64_t>(buffer, p + ibytesAt), readAt<std::uint64_t>(buffer, p + obytesAt)};
  return link;
}

}  // namespace

std::vector<ListedLink> parseInterfaceList2(std::span<const std::uint8_t> buffer) {
  std::vector<ListedLink> links;
  const std::size_t n = buffer.size();
  std::size_t p = 0;
  while (p + minimumMessage <= n) {
    const std::size_t length = readAt<std::uint16_t>(buffer, p);
    // A length of 0 would keep the loop on the same message for ever.
    if (length == 0) break;
    if (buffer[p + typeAt] == rtmIfinfo2 && p + msghdr2Size <= n) {
      // The end is cut to the buffer, so a message claiming more bytes than are left cannot lead
      // linkOf past it.
      if (auto link = linkOf(buffer, p, p + std::min(n - p, length))) links.push_back(std::move(*link));
    }
    // Messages of other types are stepped over by their own length; a length past the end of the
    // buffer ends the loop.
    p += length;
  }
  return links;
}

std::optional<LinkStats> parseIfmibdata(std::span<const std::uint8_t> buffer) {
  // The last counter ends at 124 + 8, so 132 bytes are enough for every read below.
  if (buffer.size() < mibObytesAt + 8) return std::nullopt;
  const auto name = buffer.first(mibNameSize);
  // A name that fills all 16 bytes has no zero byte and is taken whole.
  const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
  LinkStats stats;
  stats.name = decodeUtf8(name.first(static_cast<std::size_t>(end - name.begin())));
  stats.bytes = {readAt<std::uint64_t>(buffer, mibIbytesAt), readAt<std::uint64_t>(buffer, mibObytesAt)};
  return stats;
}
