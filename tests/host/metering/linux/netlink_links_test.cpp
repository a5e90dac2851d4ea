// The rtnetlink parsers on answers built field by field and on answers recorded from real dumps.
#include <gtest/gtest.h>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>

#include "host/metering/linux/netlink_links.h"
#include "host/metering/linux/netlink_routes.h"
#include "tests/host/metering/kernel_bytes.h"

namespace {

using namespace kernel_bytes;

// rtnetlink messages, built field by field.
Bytes attribute(std::uint16_t type, const Bytes& payload) {
  // Layout of an attribute: 16-bit length, 16-bit type, then the payload. The length is written
  // before the padding goes on, because rtnetlink counts the header and payload but not the
  // padding. "eth0" with its terminator gives a length of 4 + 5 = 9 in a buffer of 12 bytes.
  Bytes b(4 + payload.size(), 0);
  put16(b, 0, b.size());
  put16(b, 2, type);
  std::copy(payload.begin(), payload.end(), b.begin() + 4);
  // Rounds up to a multiple of four, where the next attribute or message has to start. Without it,
  // joining attributes with + would misplace the ones that follow.
  b.resize((b.size() + 3) & ~std::size_t{3}, 0);
  return b;
}
Bytes nameAttribute(const std::string& name) {
  Bytes payload(name.begin(), name.end());
  // The kernel sends interface names with their terminating zero, which counts towards the
  // attribute's length.
  payload.push_back(0);
  return attribute(IFLA_IFNAME, payload);
}
Bytes stats64(std::uint64_t rx, std::uint64_t tx) {
  // In rtnl_link_stats64 two packet counters of 8 bytes come first, so the received bytes lie at
  // offset 16 and the sent bytes at 24. The other counters stay zero.
  Bytes p(sizeof(rtnl_link_stats64), 0);
  put64(p, 16, rx);
  put64(p, 24, tx);
  return attribute(IFLA_STATS64, p);
}
Bytes stats32(std::uint32_t rx, std::uint32_t tx) {
  // The same field order as in the 64-bit block but with 4-byte counters, which halves the offsets
  // to 8 and 12.
  Bytes p(sizeof(rtnl_link_stats), 0);
  put32(p, 8, rx);
  put32(p, 12, tx);
  return attribute(IFLA_STATS, p);
}
Bytes message(std::uint16_t type, const Bytes& body) {
  // A netlink header of 16 bytes whose length covers header and body. Flags (offset 6) and
  // sequence (offset 8) stay zero, so a test that needs them patches them in afterwards.
  Bytes b(16, 0);
  put32(b, 0, 16 + body.size());
  put16(b, 4, type);
  return b + body;
}
Bytes link(std::int32_t index, const Bytes& attributes) {
  // The ifinfomsg that precedes a link's attributes, with the index at offset 4. Type (offset 2)
  // and flags (offset 8) are left zero.
  Bytes info(16, 0);
  put32(info, 4, static_cast<std::uint32_t>(index));
  return message(RTM_NEWLINK, info + attributes);
}
Bytes done() { return message(NLMSG_DONE, Bytes(4, 0)); }
Bytes error(std::int32_t code) {
  // The body is the signed code followed by the 16-byte header of the request that failed, here
  // all zeros.
  Bytes b(4, 0);
  put32(b, 0, static_cast<std::uint32_t>(code));
  return message(NLMSG_ERROR, b + Bytes(16, 0));
}

TEST(NetlinkLinks, ParsesLinksAndTheEndOfTheAnswer) {
  // The two blocks carry different numbers so that a mix-up shows, and 1 << 40 does not fit into
  // 32 bits, so it has to come from the 64-bit block.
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

  // An error message also ends the answer, and its code comes through with the sign unchanged.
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
  // With a length that runs past the buffer there is no telling where the next message starts, so
  // the done message behind it goes unread and `done` stays false.
  put32(badLength, 0, 9999);
  Bytes shortAttribute = link(5, nameAttribute("eth2") + stats64(1, 2));
  // The offset skips the message header (16), the ifinfomsg (16) and the padded name attribute
  // (12). A length below the 4-byte attribute header cannot lead on to another attribute, but the
  // name already read is kept.
  put16(shortAttribute, 16 + 16 + 12, 2);  // the stats attribute claims 2 bytes
  // The flag shares the 16-bit type field with the attribute number, so the parser has to mask it
  // out before it can recognise the name.
  Bytes nested = link(6, attribute(IFLA_IFNAME | NLA_F_NESTED, {'e', 't', 'h', '3', 0}));
  // Two kinds of damage are told apart. A wrong message length ends the whole walk, while a
  // message that is well framed but unusable inside is passed over and the walk goes on, as with
  // the nameless link, where `done` is still reached. The 20-byte stats payload breaks off inside
  // the received bytes, which take up offsets 16 to 23.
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
  // The table compares names and `done` alone, so the short stats block is parsed once more to see
  // that it leaves no counters behind.
  EXPECT_EQ(parseNetlinkLinks(link(8, nameAttribute("eth4") + attribute(IFLA_STATS64, Bytes(20, 1)))).links[0].stats64,
            std::nullopt);
}

TEST(NetlinkLinks, ParsesARecordedDump) {
  std::ifstream in(TAVELIN_FIXTURES "/rtm_getlink_dump.bin", std::ios::binary);
  const Bytes recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fixture that cannot be opened reads as an empty buffer, so the size check stops the test
  // here with a clear cause.
  ASSERT_EQ(recorded.size(), 5968u);
  const auto answer = parseNetlinkLinks(recorded);
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(answer.error, 0);
  ASSERT_EQ(answer.links.size(), 4u);
  const std::pair<std::string, IfaceBytes> expected[] = {
      {"lo", {3267, 3267}}, {"ifb0", {0, 0}}, {"ifb1", {0, 0}}, {"eth0", {44643343, 64002}}};
  for (std::size_t i = 0; i < 4; ++i) {
    // The recorded indexes run from 1 to 4 without a gap. Both counter blocks must agree because
    // these figures fit into 32 bits.
    EXPECT_EQ(answer.links[i].index, i + 1);
    EXPECT_EQ(answer.links[i].name, expected[i].first);
    EXPECT_EQ(answer.links[i].stats64, expected[i].second);
    EXPECT_EQ(answer.links[i].stats32, expected[i].second);
  }
}

TEST(NetlinkLinks, RequestsAskForADumpOrOneIndex) {
  const auto dump = netlinkLinkRequest(true, 0, 7);
  const auto one = netlinkLinkRequest(false, 12, 8);
  // A 16-byte nlmsghdr followed by a 16-byte ifinfomsg.
  ASSERT_EQ(dump.size(), 32u);
  const auto* header = reinterpret_cast<const nlmsghdr*>(one.data());
  const auto* info = reinterpret_cast<const ifinfomsg*>(one.data() + 16);
  EXPECT_EQ(header->nlmsg_type, RTM_GETLINK);
  // Without NLM_F_DUMP the kernel answers for the one index instead of listing every link.
  EXPECT_EQ(header->nlmsg_flags, NLM_F_REQUEST);
  EXPECT_EQ(info->ifi_index, 12);
  EXPECT_EQ(reinterpret_cast<const nlmsghdr*>(dump.data())->nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
}

TEST(NetlinkLinks, ReadsTypeAndFlagsAndTellsAOneLinkAnswerAndItsSequence) {
  Bytes eth0 = link(2, nameAttribute("eth0"));
  put16(eth0, 16 + 2, 1);     // ifi_type ARPHRD_ETHER
  put32(eth0, 16 + 8, 0x41);  // ifi_flags IFF_UP | IFF_RUNNING
  put32(eth0, 8, 5);          // nlmsg_seq
  auto answer = parseNetlinkLinks(eth0);
  ASSERT_EQ(answer.links.size(), 1u);
  EXPECT_EQ(answer.links[0].type, 1);
  EXPECT_EQ(answer.links[0].flags, 0x41u);
  EXPECT_TRUE(answer.single);  // no NLM_F_MULTI: the answer to a one-link request
  EXPECT_FALSE(answer.done);
  // The call without a sequence accepted this message although it carries 5. Once a sequence is
  // given, it has to match.
  EXPECT_EQ(parseNetlinkLinks(eth0, 5).links.size(), 1u);
  EXPECT_TRUE(parseNetlinkLinks(eth0, 6).links.empty());  // a late answer to another request
  // Marks the message as one part of a dump, which a done message has to end.
  put16(eth0, 6, NLM_F_MULTI);
  EXPECT_FALSE(parseNetlinkLinks(eth0).single);
}

Bytes readFixture(const char* name) {
  std::ifstream in(std::string(TAVELIN_FIXTURES "/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers recorded in a namespace with veth pairs v0 (index 3) and v2 (index 5): IPv4 default routes
// over v2 at metric 100 and v0 at metric 200, an IPv6 default route over v0 at metric 50.
TEST(NetlinkRoutes, FindsTheDefaultRoutesOfRecordedDumpsByMetric) {
  const struct {
    const char* fixture;
    // In order of rising metric, so index 5 at metric 100 comes before index 3 at 200.
    std::vector<std::uint32_t> interfaces;
  } cases[] = {{"rtm_getroute_ipv4.bin", {5, 3}}, {"rtm_getroute_ipv6.bin", {3}}};
  for (const auto& c : cases) {
    const auto answer = parseNetlinkRoutes(readFixture(c.fixture), 7);
    EXPECT_TRUE(answer.done) << c.fixture;
    EXPECT_EQ(answer.error, 0) << c.fixture;
    EXPECT_GT(answer.routes.size(), c.interfaces.size()) << c.fixture;  // local and link routes too
    EXPECT_EQ(defaultRouteInterfaces(answer.routes), c.interfaces) << c.fixture;
    // The answer belongs to request 7: with another sequence nothing of it is read.
    EXPECT_TRUE(parseNetlinkRoutes(readFixture(c.fixture), 8).routes.empty()) << c.fixture;
  }
}

// A route message built field by field: rtmsg, then the attributes.
Bytes route(std::uint8_t destinationLength, std::uint8_t type, std::uint32_t flags, const Bytes& attributes,
            std::uint16_t messageFlags = NLM_F_MULTI) {
  // The 12-byte rtmsg: family at offset 0, destination prefix length at 1, table at 4, type at 7
  // and flags at 8. A prefix length of 0 makes a default route. The message flags default to a
  // part of a dump; passing 0 makes a complete one-message answer.
  Bytes body(12, 0);
  body[0] = AF_INET;
  body[1] = destinationLength;
  body[4] = RT_TABLE_MAIN;
  body[7] = type;
  put32(body, 8, flags);
  auto built = message(RTM_NEWROUTE, body + attributes);
  put16(built, 6, messageFlags);
  return built;
}
Bytes u32(std::uint16_t type, std::uint32_t value) {
  Bytes p(4, 0);
  put32(p, 0, value);
  return attribute(type, p);
}
Bytes nexthop(std::uint8_t flags, std::uint32_t index) {
  // One rtnexthop of 8 bytes: its own length, a single byte of flags, a hop count left zero, and
  // the interface index at offset 4. A multipath route names its interface here and not in
  // RTA_OIF.
  Bytes p(8, 0);
  put16(p, 0, 8);
  p[2] = flags;
  put32(p, 4, index);
  return attribute(RTA_MULTIPATH, p);
}

TEST(NetlinkRoutes, KeepsOnlyUsableDefaultRoutesOfTheMainTable) {
  // Every route is built with the main table in its header, so the "another table" case shows that
  // RTA_TABLE overrides that byte. In the last case interfaces 2, 3 and 4 have metrics 20, 10 and
  // 20, and the result 3, 2, 4 requires a sort that keeps equal metrics in dump order.
  const struct {
    const char* what;
    Bytes route;
    std::vector<std::uint32_t> interfaces;
  } cases[] = {
      {"a default route", route(0, RTN_UNICAST, 0, u32(RTA_OIF, 2)), {2}},
      {"a route to a subnet", route(24, RTN_UNICAST, 0, u32(RTA_OIF, 2)), {}},
      {"an unreachable default", route(0, RTN_UNREACHABLE, 0, u32(RTA_OIF, 2)), {}},
      {"a link that is down", route(0, RTN_UNICAST, RTNH_F_LINKDOWN, u32(RTA_OIF, 2)), {}},
      {"another table", route(0, RTN_UNICAST, 0, u32(RTA_OIF, 2) + u32(RTA_TABLE, 100)), {}},
      {"no interface", route(0, RTN_UNICAST, 0, u32(RTA_PRIORITY, 5)), {}},
      {"the first next hop stands for a multipath route", route(0, RTN_UNICAST, 0, nexthop(0, 4)), {4}},
      {"a next hop whose link is down", route(0, RTN_UNICAST, 0, nexthop(RTNH_F_LINKDOWN, 4)), {}},
      {"lower metric first, equal metrics in order",
       route(0, RTN_UNICAST, 0, u32(RTA_OIF, 2) + u32(RTA_PRIORITY, 20)) +
           route(0, RTN_UNICAST, 0, u32(RTA_OIF, 3) + u32(RTA_PRIORITY, 10)) +
           route(0, RTN_UNICAST, 0, u32(RTA_OIF, 4) + u32(RTA_PRIORITY, 20)),
       {3, 2, 4}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(defaultRouteInterfaces(parseNetlinkRoutes(c.route).routes), c.interfaces) << c.what;
}

TEST(NetlinkRoutes, TheAnswerEndsWithDoneAnErrorOrASingleMessage) {
  const auto multi = route(0, RTN_UNICAST, 0, u32(RTA_OIF, 2));
  EXPECT_FALSE(parseNetlinkRoutes(multi).done);  // a dump continues in the next datagram
  EXPECT_TRUE(parseNetlinkRoutes(multi + done()).done);
  // The same route with message flags 0 is not part of a dump, so it completes the answer without
  // a done message.
  EXPECT_TRUE(parseNetlinkRoutes(route(0, RTN_UNICAST, 0, u32(RTA_OIF, 2), 0)).done);
  const auto failed = parseNetlinkRoutes(error(-1));
  EXPECT_TRUE(failed.done);
  EXPECT_EQ(failed.error, -1);
  Bytes cut = multi;
  put32(cut, 0, 9999);
  EXPECT_TRUE(parseNetlinkRoutes(multi + cut).routes.size() == 1);  // a malformed message ends the walk
}

TEST(NetlinkRoutes, RequestsADumpOfOneFamily) {
  const auto request = netlinkRouteRequest(AF_INET6, 9);
  ASSERT_EQ(request.size(), sizeof(nlmsghdr) + sizeof(rtmsg));
  const auto* header = reinterpret_cast<const nlmsghdr*>(request.data());
  EXPECT_EQ(header->nlmsg_type, RTM_GETROUTE);
  EXPECT_EQ(header->nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
  EXPECT_EQ(header->nlmsg_seq, 9u);
  // The family is the first byte after the netlink header; it limits the dump to IPv6 routes here.
  EXPECT_EQ(reinterpret_cast<const rtmsg*>(request.data() + sizeof(nlmsghdr))->rtm_family, AF_INET6);
}

}  // namespace
