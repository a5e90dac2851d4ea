// The counter rules on built readings: the counter step, `moved`, `total`, the local-only
// classification, and how `readMac` keeps, rebuilds and falls back from its interface list.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "host/metering/traffic_counters.h"
#include "tests/support/fake_counter_platform.h"

namespace {

TEST(CounterStep, WrapsRestartsAndPlainSteps) {
  struct Case {
    const char* what;
    std::uint64_t older, newer;
    bool wide;
    double seconds;
    std::uint64_t step;
  };
  // Infinity stands for an unknown interval and lifts the limit on how fast a counter may have
  // wrapped.
  const double inf = std::numeric_limits<double>::infinity();
  // A counter that went down has either wrapped or restarted. A wrap adds the rest up to wrap32
  // and the new value, 296 + 200 = 496; a restart counts the new value alone. From 3,000,000,000
  // to 10 a wrap would mean about 1.29 billion bytes, but 10 Gbit/s moves just 125 million in 0.1
  // s, so the step is 10.
  const Case cases[] = {
      {"plain step", 1000, 5000, false, 1, 4000},
      {"no change", 7, 7, true, 1, 0},
      {"32-bit wrap within a second", wrap32 - 296, 200, false, 1, 496},
      {"wrap with no time between is a restart", wrap32 - 296, 200, false, 0, 200},
      {"wrap with negative time is a restart", wrap32 - 296, 200, false, -1, 200},
      {"wrap faster than 10 Gbit/s is a restart", 3'000'000'000, 10, false, 0.1, 10},
      {"wrap with no time limit", wrap32 - 296, 200, false, inf, 496},
      {"wide reading never wraps", 5000, 10, true, 1, 10},
      {"old value beyond 32 bits cannot wrap", wrap32 + 5, 3, false, 1, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrafficCounters::counterStep(c.older, c.newer, c.wide, c.seconds), c.step) << c.what;
}

// By default a reading is wide and has no local-only links. The parameters are ordered for short
// calls, not in the member order of `Counters`.
Counters reading(std::map<std::string, IfaceBytes> ifaces, std::set<std::string> local = {}, bool wide = true) {
  return Counters{std::move(ifaces), wide, std::move(local)};
}

TEST(CountersMoved, CountsOnlyInterfacesInBothReadingsAndHonoursLocalOnlyLinks) {
  struct Case {
    const char* what;
    Counters older, newer;
    IfaceBytes moved;
  };
  // An interface needs a value in both readings to count, because without an older one its whole
  // total would be booked as new traffic. Likewise a link is skipped when it is local-only in
  // both, since part of the step in which it changes may predate the change. In the last case the
  // older reading is marked wide and the wrap is still recognised, so a narrow newer reading is
  // enough.
  const Case cases[] = {
      {"one interface a second apart", reading({{"eth0", {1000, 10}}}), reading({{"eth0", {5000, 30}}}), {4000, 20}},
      {"interfaces are summed",
       reading({{"eth0", {0, 0}}, {"wwan0", {0, 0}}}),
       reading({{"eth0", {10, 1}}, {"wwan0", {5, 2}}}),
       {15, 3}},
      {"a new interface only sets its baseline",
       reading({{"eth0", {0, 0}}}),
       reading({{"eth0", {10, 10}}, {"wlan0", {999, 999}}}),
       {10, 10}},
      {"a vanished interface adds nothing",
       reading({{"eth0", {0, 0}}, {"wlan0", {5, 5}}}),
       reading({{"eth0", {10, 10}}}),
       {10, 10}},
      {"the step in which a link turns local-only still counts",
       reading({{"eth0", {0, 0}}}),
       reading({{"eth0", {10, 10}}}, {"eth0"}),
       {10, 10}},
      {"a link local-only in both readings counts nothing",
       reading({{"eth0", {0, 0}}}, {"eth0"}),
       reading({{"eth0", {10, 10}}}, {"eth0"}),
       {0, 0}},
      {"a restart in a wide reading takes the new value",
       reading({{"eth0", {5000, 5000}}}),
       reading({{"eth0", {10, 20}}}),
       {10, 20}},
      {"a wrap in a narrow reading",
       reading({{"eth0", {wrap32 - 296, 0}}}),
       reading({{"eth0", {200, 0}}}, {}, false),
       {496, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.newer.moved(c.older, 1), c.moved) << c.what;
}

TEST(CountersTotal, SumsOneFieldOfOneSide) {
  const Counters c = reading({{"eth0", {10, 20}}, {"wwan0", {1, 2}}, {"wlan0", {100, 200}}}, {"wlan0"});
  // `true` selects the mobile side, here wwan0, and `false` the Wi-Fi and Ethernet side, where
  // eth0 and wlan0 add up to 10 + 100 = 110.
  EXPECT_EQ(c.total(true, &IfaceBytes::rx), 1u);
  EXPECT_EQ(c.total(true, &IfaceBytes::tx), 2u);
  EXPECT_EQ(c.total(false, &IfaceBytes::rx), 110u);  // local-only links are not left out
  EXPECT_EQ(c.total(false, &IfaceBytes::tx), 220u);
}

InterfaceAddress v4(const std::string& name, std::vector<std::uint8_t> b) { return {name, AddressFamily::ipv4, b}; }
InterfaceAddress v6(const std::string& name, std::vector<std::uint8_t> b) {
  // Fills up to the 16 bytes of an IPv6 address, so a case spells out just the leading bytes and
  // an empty list becomes the all-zero address.
  b.resize(16, 0);
  return {name, AddressFamily::ipv6, b};
}
// An entry that carries no IP address. It makes an interface known to the classification even when
// it has nothing else to show.
InterfaceAddress linkLayer(const std::string& name) { return {name, AddressFamily::other, {}}; }

TEST(LocalOnlyLinks, AddressedWifiEthernetLinksWithoutRoutableAddress) {
  struct Case {
    const char* what;
    std::vector<InterfaceAddress> addresses;
    std::set<std::string> local;
  };
  // A link is local-only when it appears in the list and none of its addresses is routable, so one
  // routable address anywhere among its entries clears it. The near misses test the prefix edges:
  // 169.253 differs from 169.254 in the second byte, and fec0::/10 differs from fe80::/10 in the
  // tenth bit, so comparing the first byte alone would not do.
  const Case cases[] = {
      {"link-local IPv4 and IPv6 only",
       {linkLayer("eth0"), v4("eth0", {169, 254, 3, 4}), v6("eth0", {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 1})},
       {"eth0"}},
      {"0.0.0.0 only", {linkLayer("eth0"), v4("eth0", {0, 0, 0, 0})}, {"eth0"}},
      {"no IP address at all", {linkLayer("wlan0")}, {"wlan0"}},
      {"all-zero IPv6 only", {v6("eth0", {})}, {"eth0"}},
      {"a private IPv4 address routes", {linkLayer("eth0"), v4("eth0", {10, 0, 0, 2})}, {}},
      {"169.253 is not link-local", {v4("eth0", {169, 253, 0, 1})}, {}},
      {"a global IPv6 address routes", {linkLayer("eth0"), v6("eth0", {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 1})}, {}},
      {"fec0::/10 is not link-local", {v6("eth0", {0xFE, 0xC0, 0, 0, 0, 0, 0, 0, 1})}, {}},
      {"one routable address among link-local ones",
       {v4("eth0", {169, 254, 1, 1}), v6("eth0", {0xFE, 0x80}), v4("eth0", {192, 168, 1, 5})},
       {}},
      {"only Wi-Fi and Ethernet links are classified",
       {linkLayer("wwan0"), linkLayer("lo"), v4("lo", {127, 0, 0, 1}), linkLayer("tun0")},
       {}},
      {"links are classified one by one",
       {linkLayer("eth0"), v4("eth0", {10, 1, 1, 1}), linkLayer("eth1"), linkLayer("wlan0"),
        v4("wlan0", {169, 254, 9, 9})},
       {"eth1", "wlan0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TrafficCounters::localOnlyLinks(c.addresses), c.local) << c.what;
}

TEST(ReadMac, CountsOnlyWifiEthernetAndMobileInterfaces) {
  FakeCounterPlatform fake;
  std::uint32_t index = 1;
  for (const char* name :
       {"lo", "tun0", "docker0", "br0", "veth1a2b", "eth0", "enp3s0", "wlan0", "wwan0", "rmnet_data0"}) {
    // Each interface gets an index and byte counts of its own, so no two entries can be confused.
    fake.set(name, index, {index * 10, index});
    ++index;
  }
  const Counters c = TrafficCounters::readMac(fake.now);
  std::set<std::string> names;
  for (const auto& [name, _] : c.ifaces) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"eth0", "enp3s0", "wlan0", "wwan0", "rmnet_data0"}));
  EXPECT_TRUE(c.wide);
  // wwan0 and rmnet_data0 are counted but missing here, because mobile links are not classified
  // even when they have no address.
  EXPECT_EQ(c.localOnly, (std::set<std::string>{"eth0", "enp3s0", "wlan0"}));  // no IP address in the fake
}

TEST(ReadMac, ReadsTheListAtMostEveryTenSecondsWhileIndexesKeepTheirNames) {
  FakeCounterPlatform fake;
  fake.set("eth0", 2, {100, 10});
  fake.set("wwan0", 5, {7, 7});
  // A routable address for eth0 keeps it out of the local-only set; wwan0 needs none.
  fake.address("eth0", {10, 0, 0, 2});

  const Counters first = TrafficCounters::readMac(100);
  EXPECT_EQ(fake.listReads, 1);
  EXPECT_TRUE(first.localOnly.empty());

  fake.set("eth0", 2, {150, 20});
  // Compared as a difference, so that reads made for the first reading do not matter.
  const int statsBefore = fake.statsReads;
  // The argument is the clock that the list's age is measured by: 9.9 seconds after the reading at
  // 100 the list is still kept, and at exactly 10 seconds it is read again.
  const Counters fast = TrafficCounters::readMac(109.9);
  EXPECT_EQ(fake.listReads, 1);
  EXPECT_EQ(fake.statsReads - statsBefore, 2);  // one small read per counted interface
  // Fresh byte counts arrive although the list was not read again, so they come from the reads per
  // interface.
  EXPECT_EQ(fast, reading({{"eth0", {150, 20}}, {"wwan0", {7, 7}}}));

  TrafficCounters::readMac(110);
  EXPECT_EQ(fake.listReads, 2);
}

TEST(ReadMac, AnIndexThatAnswersAnotherNameRebuildsWithinTheSameReading) {
  FakeCounterPlatform fake;
  fake.set("eth0", 2, {100, 10});
  TrafficCounters::readMac(100);

  // eth0 went away; index 2 now belongs to eth1 and eth0 came back as index 3.
  fake.list = {{"eth1", 2, {1, 1}}, {"eth0", 3, {200, 20}}};
  fake.stats = {{2, {"eth1", {1, 1}}}, {3, {"eth0", {200, 20}}}};
  // The kept list is one second old and would still do by age, so the rebuild comes from index 2
  // answering "eth1" where "eth0" was expected. The result holds both interfaces under their new
  // indexes, with no counts from before the change.
  const Counters c = TrafficCounters::readMac(101);
  EXPECT_EQ(fake.listReads, 2);
  EXPECT_EQ(c, reading({{"eth0", {200, 20}}, {"eth1", {1, 1}}}, {"eth0", "eth1"}));
}

TEST(ReadMac, FallsBackToTheListCountersAndKeepsRebuilding) {
  FakeCounterPlatform fake;
  fake.set("eth0", 2, {100, 10});
  fake.set("wlan0", 3, {5, 5});
  fake.stats.erase(3);  // the per-interface read of wlan0 fails
  fake.address("eth0", {10, 0, 0, 2});
  fake.address("wlan0", {10, 0, 0, 3});

  const Counters c = TrafficCounters::readMac(100);
  // wlan0 gets its 5 and 5 from the list. A single interface that falls back makes the whole
  // reading narrow, although eth0 could be read on its own.
  EXPECT_EQ(c, reading({{"eth0", {100, 10}}, {"wlan0", {5, 5}}}, {}, false));
  TrafficCounters::readMac(101);
  EXPECT_EQ(fake.listReads, 2);  // nothing was kept, so every reading reads the list

  fake.stats[3] = {"wlan0", {6, 6}};
  // With both interfaces readable again, this third list read is the first one to be kept, and the
  // reading at 103 does without another.
  TrafficCounters::readMac(102);
  TrafficCounters::readMac(103);
  EXPECT_EQ(fake.listReads, 3);
}

TEST(ReadMac, FailedOrEmptyListsGiveEmptyReadings) {
  FakeCounterPlatform fake;
  fake.listFails = true;
  // A default `Counters` differs from `reading({})` below in not being wide, which tells a failed
  // list from one with nothing to count.
  EXPECT_EQ(TrafficCounters::readMac(100), Counters{});  // empty and not wide

  fake.listFails = false;  // a list with nothing counted in it: nothing fell back
  fake.set("lo", 1, {1, 1});
  EXPECT_EQ(TrafficCounters::readMac(101), reading({}));
  TrafficCounters::readMac(102);
  EXPECT_EQ(fake.listReads, 3);  // an empty list is not kept either
}

TEST(ReadMac, ALaterEntryOfTheSameNameReplacesTheEarlierOne) {
  FakeCounterPlatform fake;
  // Both indexes answer with the name the list gives them, so nothing forces a rebuild and the
  // order of the list alone decides.
  fake.list = {{"eth0", 2, {1, 1}}, {"eth0", 4, {9, 9}}};
  fake.stats = {{2, {"eth0", {1, 1}}}, {4, {"eth0", {9, 9}}}};
  EXPECT_EQ(TrafficCounters::readMac(100).ifaces.at("eth0"), (IfaceBytes{9, 9}));
}

TEST(BootIdentity, OfThisMachine) {
  // Asks the running machine instead of the fake, so the checks are limited to form and plausible
  // range.
  const auto session = TrafficCounters::bootSession();
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(session->size(), 36u);  // a UUID
  // Boot time is in seconds since the epoch. The lower bound, a moment in 2001, would catch an
  // uptime returned by mistake, and the upper bound a boot time in the future.
  EXPECT_GT(TrafficCounters::bootTime(), 1'000'000'000);
  EXPECT_LT(TrafficCounters::bootTime(), std::time(nullptr));
}

}  // namespace
