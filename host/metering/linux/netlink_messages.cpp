/*
 * Splits received netlink bytes into messages, and a message body into attributes, and passes each
 * to a callback. Both walks work alike: read a length, check that it covers its own header and
 * fits in what is left, then step on by the length rounded up to 4. The spans handed out point
 * into the caller's buffer, so they are valid only as long as it is unchanged.
 */
#include "host/metering/linux/netlink_messages.h"

#include <linux/netlink.h>

namespace netlink {
namespace {

constexpr std::size_t headerSize = 16;               // struct nlmsghdr
constexpr std::size_t sequenceAt = 8;                // nlmsg_seq
constexpr std::size_t attributeSize = 4;             // struct rtattr
constexpr std::uint16_t attributeTypeMask = 0x3fff;  // without NLA_F_NESTED and NLA_F_NET_BYTEORDER

// Records start on 4-byte boundaries but their lengths leave the padding out: a length of 17 moves
// on by 20.
constexpr std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

End walkMessages(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> sequence,
                 const std::function<bool(const Message&)>& each) {
  End end;
  std::size_t at = 0;
  while (!end.done && at + headerSize <= bytes.size()) {
    const auto length = readAt<std::uint32_t>(bytes, at);
    // Comparing with the bytes left cannot wrap, as the loop condition keeps `at` within the
    // buffer. A length below the header size, such as 0, would otherwise stall the walk.
    if (length < headerSize || length > bytes.size() - at) break;
    const Message message{readAt<std::uint16_t>(bytes, at + 4), readAt<std::uint16_t>(bytes, at + 6),
                          bytes.subspan(at + headerSize, length - headerSize)};
    const bool ours = !sequence || readAt<std::uint32_t>(bytes, at + sequenceAt) == *sequence;
    // Moves on before the filter below, so that its `continue` does not meet the same message
    // again.
    at += align4(length);
    if (!ours) continue;
    if (message.type == NLMSG_DONE) {
      end.done = true;
    } else if (message.type == NLMSG_ERROR) {
      // An acknowledgement has this type too, with code 0, so it ends the walk with `error` still
      // 0.
      end.done = true;
      if (message.body.size() >= 4) end.error = readAt<std::int32_t>(message.body, 0);
    } else {
      end.done = each(message);
    }
  }
  return end;
}

void walkAttributes(std::span<const std::uint8_t> body, std::size_t at,
                    const std::function<void(std::uint16_t, std::span<const std::uint8_t>)>& each) {
  while (at + attributeSize <= body.size()) {
    const auto length = readAt<std::uint16_t>(body, at);
    const auto type = readAt<std::uint16_t>(body, at + 2) & attributeTypeMask;
    if (length < attributeSize || length > body.size() - at) break;
    each(static_cast<std::uint16_t>(type), body.subspan(at + attributeSize, length - attributeSize));
    at += align4(length);
  }
}

}  // namespace netlink
