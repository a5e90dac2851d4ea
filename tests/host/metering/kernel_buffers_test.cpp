// The kernel record parsers on buffers built byte by byte, and the rtnetlink parser on an answer
// recorded from a real RTM_GETLINK dump.
#include <gtest/gtest.h>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <fstream>
#include <iterator>

#include "host/metering/mac_buffers.h"
#include "host/metering/netlink_links.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void put64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One NET_RT_IFLIST2 message: a 160-byte if_msghdr2 followed by a sockaddr_dl with the name.
struct IfMessage {
  std::string name = "en0";
  std::uint16_t index = 4;
  std::uint64_t rx = 1000, tx = 2000;
  std::uint8_t type = 0x12;
  std::uint8_t family = 18;
  int nameLength = -1;     // sdl_nlen; the name's own length unless set
  int messageLength = -1;  // ifm_msglen; the bytes built unless set

  Bytes bytes() const {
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
  IfMessage noName{.name = "en9", .nameLength = 0}, longName{.name = "en3", .nameLength = 40};
  IfMessage shortMessage{.name = "en4", .messageLength = 166};
  const ListedLink en0Link{"en0", 4, {1000, 2000}};
  const Bytes en0Bytes = en0.bytes();
  const Case cases[] = {
      {"two messages", en0.bytes() + lo0.bytes(), {en0Link, {"lo0", 1, {5, 6}}}},
      {"zero message length at the start", Bytes(300, 0) + en0.bytes(), {}},
      {"another message type is skipped", other.bytes() + en0.bytes(), {en0Link}},
      {"a family other than AF_LINK is skipped", ipFamily.bytes() + en0.bytes(), {en0Link}},
      {"an empty name is skipped", noName.bytes() + en0.bytes(), {en0Link}},
      {"a name past the message's end is skipped", longName.bytes() + en0.bytes(), {en0Link}},
      {"a message too short for its name is skipped and stepped over",
       [&] {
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
    ASSERT_EQ(links.size(), c.links.size()) << c.what;
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i].name, c.links[i].name) << c.what;
      EXPECT_EQ(links[i].index, c.links[i].index) << c.what;
      EXPECT_EQ(links[i].bytes, c.links[i].bytes) << c.what;
    }
  }
}

Bytes ifmibdata(const std::string& name16, std::uint64_t rx, std::uint64_t tx) {
  Bytes b(180, 0);
  std::copy(name16.begin(), name16.end(), b.begin());
  put64(b, 116, rx);
  put64(b, 124, tx);
  return b;
}

TEST(Ifmibdata, ReadsTheNameUpToItsFirstNulAndTheWideCounters) {
  auto en0 = parseIfmibdata(ifmibdata("en0", 123456789012, 98765));
  ASSERT_TRUE(en0);
  EXPECT_EQ(en0->name, "en0");
  EXPECT_EQ(en0->bytes, (IfaceBytes{123456789012, 98765}));

  auto full = parseIfmibdata(ifmibdata("abcdefghijklmnop", 1, 2));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->name, "abcdefghijklmnop");  // all 16 bytes when there is no NUL

  EXPECT_EQ(parseIfmibdata(ifmibdata("en\xfe", 1, 2))->name, "en\xEF\xBF\xBD");
  EXPECT_FALSE(parseIfmibdata(Bytes(131, 0)));
  EXPECT_TRUE(parseIfmibdata(Bytes(132, 0)));
}

// rtnetlink messages, built field by field.
Bytes attribute(std::uint16_t type, const Bytes& payload) {
  Bytes b(4 + payload.size(), 0);
  put16(b, 0, b.size());
  put16(b, 2, type);
  std::copy(payload.begin(), payload.end(), b.begin() + 4);
  b.resize((b.size() + 3) & ~std::size_t{3}, 0);
  return b;
}
Bytes nameAttribute(const std::string& name) {
  Bytes payload(name.begin(), name.end());
  payload.push_back(0);
  return attribute(IFLA_IFNAME, payload);
}
Bytes stats64(std::uint64_t rx, std::uint64_t tx) {
  Bytes p(sizeof(rtnl_link_stats64), 0);
  put64(p, 16, rx);
  put64(p, 24, tx);
  return attribute(IFLA_STATS64, p);
}
Bytes stats32(std::uint32_t rx, std::uint32_t tx) {
  Bytes p(sizeof(rtnl_link_stats), 0);
  put32(p, 8, rx);
  put32(p, 12, tx);
  return attribute(IFLA_STATS, p);
}
Bytes message(std::uint16_t type, const Bytes& body) {
  Bytes b(16, 0);
  put32(b, 0, 16 + body.size());
  put16(b, 4, type);
  return b + body;
}
Bytes link(std::int32_t index, const Bytes& attributes) {
  Bytes info(16, 0);
  put32(info, 4, static_cast<std::uint32_t>(index));
  return message(RTM_NEWLINK, info + attributes);
}
Bytes done() { return message(NLMSG_DONE, Bytes(4, 0)); }
Bytes error(std::int32_t code) {
  Bytes b(4, 0);
  put32(b, 0, static_cast<std::uint32_t>(code));
  return message(NLMSG_ERROR, b + Bytes(16, 0));
}

TEST(NetlinkLinks, ParsesLinksAndTheEndOfTheAnswer) {
  const auto eth0 = link(2, nameAttribute("eth0") + stats32(7, 8) + stats64(1ull << 40, 42));
  auto answer = parseNetlinkLinks(eth0 + link(3, nameAttribute("wlan0") + stats32(5, 6)) + done());
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(answer.error, 0);
  ASSERT_EQ(answer.links.size(), 2u);
  EXPECT_EQ(answer.links[0].index, 2u);
  EXPECT_EQ(answer.links[0].name, "eth0");
  EXPECT_EQ(answer.links[0].stats64, (IfaceBytes{1ull << 40, 42}));
  EXPECT_EQ(answer.links[0].stats32, (IfaceBytes{7, 8}));
  EXPECT_EQ(answer.links[1].stats64, std::nullopt);

  answer = parseNetlinkLinks(eth0);
  EXPECT_FALSE(answer.done);  // a dump continues in the next datagram
  EXPECT_EQ(answer.links.size(), 1u);

  answer = parseNetlinkLinks(error(-19));
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(answer.error, -19);
  EXPECT_TRUE(answer.links.empty());
}

TEST(NetlinkLinks, MalformedInputEndsTheWalkAndKeepsWhatCameBefore) {
  const auto eth0 = link(2, nameAttribute("eth0") + stats64(1, 2));
  struct Case {
    const char* what;
    Bytes buffer;
    std::vector<std::string> names;
    bool done;
  };
  Bytes badLength = link(4, nameAttribute("eth1"));
  put32(badLength, 0, 9999);
  Bytes shortAttribute = link(5, nameAttribute("eth2") + stats64(1, 2));
  put16(shortAttribute, 16 + 16 + 12, 2);  // the stats attribute claims 2 bytes
  Bytes nested = link(6, attribute(IFLA_IFNAME | NLA_F_NESTED, {'e', 't', 'h', '3', 0}));
  const Case cases[] = {
      {"message length past the buffer", eth0 + badLength + done(), {"eth0"}, false},
      {"message length below a header", eth0 + Bytes{4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"eth0"}, false},
      {"an attribute shorter than its header ends the attributes", shortAttribute, {"eth2"}, false},
      {"a link without a name is left out", link(7, stats64(1, 2)) + done(), {}, true},
      {"a link message too short for its header", message(RTM_NEWLINK, Bytes(8, 0)) + eth0, {"eth0"}, false},
      {"attribute flags are ignored", nested, {"eth3"}, false},
      {"a stats attribute too short is ignored",
       link(8, nameAttribute("eth4") + attribute(IFLA_STATS64, Bytes(20, 1))),
       {"eth4"},
       false},
      {"a truncated buffer", Bytes(eth0.begin(), eth0.begin() + 30), {}, false},
  };
  for (const auto& c : cases) {
    const auto answer = parseNetlinkLinks(c.buffer);
    std::vector<std::string> names;
    for (const auto& l : answer.links) names.push_back(l.name);
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(answer.done, c.done) << c.what;
  }
  EXPECT_EQ(parseNetlinkLinks(link(8, nameAttribute("eth4") + attribute(IFLA_STATS64, Bytes(20, 1)))).links[0].stats64,
            std::nullopt);
}

TEST(NetlinkLinks, ParsesARecordedDump) {
  std::ifstream in(TAVELIN_FIXTURES "/rtm_getlink_dump.bin", std::ios::binary);
  const Bytes recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(recorded.size(), 5968u);
  const auto answer = parseNetlinkLinks(recorded);
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(answer.error, 0);
  ASSERT_EQ(answer.links.size(), 4u);
  const std::pair<std::string, IfaceBytes> expected[] = {
      {"lo", {3267, 3267}}, {"ifb0", {0, 0}}, {"ifb1", {0, 0}}, {"eth0", {44643343, 64002}}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(answer.links[i].index, i + 1);
    EXPECT_EQ(answer.links[i].name, expected[i].first);
    EXPECT_EQ(answer.links[i].stats64, expected[i].second);
    EXPECT_EQ(answer.links[i].stats32, expected[i].second);
  }
}

TEST(NetlinkLinks, RequestsAskForADumpOrOneIndex) {
  const auto dump = netlinkLinkRequest(true, 0, 7);
  const auto one = netlinkLinkRequest(false, 12, 8);
  ASSERT_EQ(dump.size(), 32u);
  const auto* header = reinterpret_cast<const nlmsghdr*>(one.data());
  const auto* info = reinterpret_cast<const ifinfomsg*>(one.data() + 16);
  EXPECT_EQ(header->nlmsg_type, RTM_GETLINK);
  EXPECT_EQ(header->nlmsg_flags, NLM_F_REQUEST);
  EXPECT_EQ(info->ifi_index, 12);
  EXPECT_EQ(reinterpret_cast<const nlmsghdr*>(dump.data())->nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
}

}  // namespace
