// The macOS kernel record parsers on buffers built byte by byte.
#include <gtest/gtest.h>

#include "host/metering/mac_buffers.h"
#include "tests/host/metering/kernel_bytes.h"

namespace {

using namespace kernel_bytes;

// One NET_RT_IFLIST2 message: a 160-byte if_msghdr2 followed by a sockaddr_dl with the name.
struct IfMessage {
  // The defaults form a valid message, so each case below overrides just the fields it is about.
  std::string name = "en0";
  std::uint16_t index = 4;
  std::uint64_t rx = 1000, tx = 2000;
  std::uint8_t type = 0x12;
  std::uint8_t family = 18;
  int nameLength = -1;     // sdl_nlen; the name's own length unless set
  int messageLength = -1;  // ifm_msglen; the bytes built unless set

  Bytes bytes() const {
    // The name starts at byte 168, after the 160-byte header and the 8 fixed bytes of the link
    // address; "en0" gives 171 bytes in all.
    Bytes b(168 + name.size(), 0);
    put16(b, 0, messageLength < 0 ? b.size() : messageLength);
    b[2] = 5;  // version
    b[3] = type;
    put16(b, 12, index);
    put64(b, 96, rx);
    put64(b, 104, tx);
    b[160] = 20;  // sdl_len
    b[161] = family;
    b[165] = nameLength < 0 ? name.size() : nameLength;
    std::copy(name.begin(), name.end(), b.begin() + 168);
    return b;
  }
};

TEST(InterfaceList2, WalksEveryMessageWithItsBoundsChecked) {
  struct Case {
    const char* what;
    Bytes buffer;
    std::vector<ListedLink> links;
  };
  IfMessage en0, lo0{.name = "lo0", .index = 1, .rx = 5, .tx = 6};
  IfMessage other{.name = "en7", .type = 0x0e}, ipFamily{.name = "en8", .family = 2};
  // A name of 40 bytes from byte 168 would end at 208, far past this message's 171 bytes.
  IfMessage noName{.name = "en9", .nameLength = 0}, longName{.name = "en3", .nameLength = 40};
  // The stated length of 166 ends two bytes before the place where the name would begin.
  IfMessage shortMessage{.name = "en4", .messageLength = 166};
  const ListedLink en0Link{"en0", 4, {1000, 2000}};
  // The full 171 bytes, cut short in two cases: 111 bytes lose the last byte of the sent counter,
  // which ends at 112, and 150 bytes keep both counters but not the address at 160.
  const Bytes en0Bytes = en0.bytes();
  // A message length of zero ends the walk, because stepping by it would never move on; the valid
  // en0 message behind the zeros is therefore not reported.
  const Case cases[] = {
      {"two messages", en0.bytes() + lo0.bytes(), {en0Link, {"lo0", 1, {5, 6}}}},
      {"zero message length at the start", Bytes(300, 0) + en0.bytes(), {}},
      {"another message type is skipped", other.bytes() + en0.bytes(), {en0Link}},
      {"a family other than AF_LINK is skipped", ipFamily.bytes() + en0.bytes(), {en0Link}},
      {"an empty name is skipped", noName.bytes() + en0.bytes(), {en0Link}},
      {"a name past the message's end is skipped", longName.bytes() + en0.bytes(), {en0Link}},
      {"a message too short for its name is skipped and stepped over",
       [&] {
         // Cutting the bytes to the stated length puts en0 exactly where a step of 166 lands.
         // Without the cut, the walk would resume inside the old message.
         Bytes b = shortMessage.bytes();
         b.resize(166);
         return b + en0.bytes();
       }(),
       {en0Link}},
      {"a buffer shorter than the minimal message", Bytes(en0Bytes.begin(), en0Bytes.begin() + 111), {}},
      {"a header cut before its link address", Bytes(en0Bytes.begin(), en0Bytes.begin() + 150), {}},
      {"a message longer than the buffer is read to the buffer's end",
       IfMessage{.name = "en5", .messageLength = 400}.bytes(),
       {{"en5", 4, {1000, 2000}}}},
      {"invalid UTF-8 is replaced", IfMessage{.name = "en\xff"}.bytes(), {{"en\xEF\xBF\xBD", 4, {1000, 2000}}}},
      {"empty buffer", {}, {}},
  };
  for (const auto& c : cases) {
    const auto links = parseInterfaceList2(c.buffer);
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(links.size(), c.links.size()) << c.what;
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i].name, c.links[i].name) << c.what;
      EXPECT_EQ(links[i].index, c.links[i].index) << c.what;
      EXPECT_EQ(links[i].bytes, c.links[i].bytes) << c.what;
    }
  }
}

// The name is copied without a length check and must fit its 16-byte field; a shorter one is ended
// by the zeros already there.
Bytes ifmibdata(const std::string& name16, std::uint64_t rx, std::uint64_t tx) {
  Bytes b(180, 0);
  std::copy(name16.begin(), name16.end(), b.begin());
  put64(b, 116, rx);
  put64(b, 124, tx);
  return b;
}

TEST(Ifmibdata, ReadsTheNameUpToItsFirstNulAndTheWideCounters) {
  // 123456789012 does not fit in 32 bits, so a parser that read only half of the counter would
  // fail here.
  auto en0 = parseIfmibdata(ifmibdata("en0", 123456789012, 98765));
  ASSERT_TRUE(en0);
  EXPECT_EQ(en0->name, "en0");
  EXPECT_EQ(en0->bytes, (IfaceBytes{123456789012, 98765}));

  auto full = parseIfmibdata(ifmibdata("abcdefghijklmnop", 1, 2));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->name, "abcdefghijklmnop");  // all 16 bytes when there is no NUL

  EXPECT_EQ(parseIfmibdata(ifmibdata("en\xfe", 1, 2))->name, "en\xEF\xBF\xBD");
  // The sent counter fills bytes 124 to 131, so 132 bytes are the least that hold it. A record of
  // zeros of that size is accepted despite its empty name, unlike in the interface list.
  EXPECT_FALSE(parseIfmibdata(Bytes(131, 0)));
  EXPECT_TRUE(parseIfmibdata(Bytes(132, 0)));
}

}  // namespace
