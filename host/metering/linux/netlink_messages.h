#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>

// The framing shared by the rtnetlink parsers: messages and their attributes, read field by field so
// that no record is ever assumed to be aligned or complete.
namespace netlink {

template <typename T>
T readAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// One message: its nlmsg_type and nlmsg_flags, and the bytes after its header.
struct Message {
  std::uint16_t type = 0;
  std::uint16_t flags = 0;
  std::span<const std::uint8_t> body;
};

// How a walk over received bytes ended.
struct End {
  bool done = false;  // NLMSG_DONE, an acknowledgement or an error ended the answer
  int error = 0;      // the negative errno of an NLMSG_ERROR, 0 otherwise
};

// Passes every message of the answer to `each` until NLMSG_DONE or NLMSG_ERROR, or until `each` returns
// true (it saw the last message). Every length is checked against the buffer; a malformed message
// ends the walk. With `sequence`, messages of other requests are passed over.
End walkMessages(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> sequence,
                 const std::function<bool(const Message&)>& each);

// Passes the type (without NLA_F_NESTED and NLA_F_NET_BYTEORDER) and payload of every attribute from
// `at` on; an attribute whose length does not fit ends the walk.
void walkAttributes(std::span<const std::uint8_t> body, std::size_t at,
                    const std::function<void(std::uint16_t, std::span<const std::uint8_t>)>& each);

}  // namespace netlink
