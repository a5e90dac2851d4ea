// The counters and the usage store on real kernel counters: traffic moved across veth pairs in
// network namespaces this test creates, booked and compared with the kernel's own figures, also
// while the sampling process is killed at random moments.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <random>
#include <set>

#include <QDateTime>
#include <QTemporaryDir>

#include "host/metering/usage_store.h"
#include "tests/host/metering/linux/net_namespaces.h"
#include "tests/host/metering/sqlite_rows.h"
#include "tests/host/metering/usage_print.h"

namespace {

using Readings = std::map<std::string, IfaceBytes>;

std::int64_t step(const Readings& before, const Readings& after, const std::string& name,
                  std::uint64_t IfaceBytes::*field) {
  return static_cast<std::int64_t>(after.at(name).*field - before.at(name).*field);
}

// What the kernel says should be booked: eth0 is Ethernet, wwan0 mobile; tun0 is not counted and
// eth1, which has no address, is local-only.
Usage kernelDelta(const Readings& before, const Readings& after, bool onHotspot) {
  Usage u{step(before, after, "eth0", &IfaceBytes::rx), step(before, after, "eth0", &IfaceBytes::tx),
          step(before, after, "wwan0", &IfaceBytes::rx), step(before, after, "wwan0", &IfaceBytes::tx)};
  if (onHotspot) u = {0, 0, u.wifiRx + u.mobileRx, u.wifiTx + u.mobileTx};
  return u;
}

Usage sum(const QString& path, const std::string& table) {
  const auto rows =
      sqliteRows(path, "SELECT total(wifi_rx), total(wifi_tx), total(mobile_rx), total(mobile_tx) FROM " + table);
  const auto& r = rows.at(0);
  return {std::stoll(r[0]), std::stoll(r[1]), std::stoll(r[2]), std::stoll(r[3])};
}

Usage operator+(const Usage& a, const Usage& b) {
  return {a.wifiRx + b.wifiRx, a.wifiTx + b.wifiTx, a.mobileRx + b.mobileRx, a.mobileTx + b.mobileTx};
}

class RealTraffic : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, subnet] : {std::pair{"eth0", 77}, {"wwan0", 78}, {"tun0", 79}, {"eth1", 0}})
      ns.link(name, subnet);
  }
  Usage sampleInA(const QDateTime& now, bool onHotspot) {
    Usage today;
    NetNamespaces::in(ns.a, [&] { today = store.sample(now, onHotspot); });
    return today;
  }
  Readings kernel() const { return NetNamespaces::procNetDev(ns.a); }

  NetNamespaces ns;
  QTemporaryDir dir;
  QString path = dir.filePath("usage.sqlite");
  UsageStore store{path};
};

TEST_F(RealTraffic, BooksTheKernelCounterDeltasToTheByte) {
  const QDateTime noon(QDate::currentDate(), QTime(12, 0));
  EXPECT_EQ(sampleInA(noon, false), Usage{});
  auto before = kernel();

  ns.sendTcp(77, 3'000'000);
  ns.sendTcp(78, 1'000'000);
  ns.sendTcp(79, 500'000);
  ns.sendFrames("eth1", 20);
  auto after = kernel();
  const Usage first = kernelDelta(before, after, false);
  EXPECT_EQ(sampleInA(noon.addSecs(30), false), first);
  EXPECT_GT(first.wifiRx, 3'000'000);
  EXPECT_GT(first.mobileRx, 1'000'000);
  EXPECT_GT(step(before, after, "tun0", &IfaceBytes::rx), 500'000);   // moved, but not counted
  EXPECT_GE(step(before, after, "eth1", &IfaceBytes::rx), 20 * 500);  // moved on a local-only link

  // The same traffic on a hotspot is all mobile.
  before = after;
  ns.sendTcp(77, 2'000'000);
  ns.sendTcp(78, 100'000);
  after = kernel();
  const Usage second = kernelDelta(before, after, true);
  EXPECT_EQ(sampleInA(noon.addSecs(60), true), first + second);
  EXPECT_EQ(second.wifiRx, 0);
  EXPECT_GT(second.mobileRx, 2'100'000);

  EXPECT_EQ(sum(path, "daily_usage"), first + second);
  EXPECT_EQ(sum(path, "hourly_usage"), first + second);
}

TEST_F(RealTraffic, ReadMacFollowsRenamedAndRemovedInterfaces) {
  const auto names = [&](double now) {
    std::set<std::string> seen;
    NetNamespaces::in(ns.a, [&] {
      for (const auto& [name, bytes] : TrafficCounters::readMac(now).ifaces) seen.insert(name);
    });
    return seen;
  };
  const double now = TrafficCounters::uptime();
  EXPECT_EQ(names(now), (std::set<std::string>{"eth0", "eth1", "wwan0"}));

  // Within the list's 10 seconds: an index that answers another name, and one that is gone,
  // both make the same reading rebuild the list.
  ASSERT_EQ(
      std::system(("ip -n " + ns.a + " link set eth1 down && ip -n " + ns.a + " link set eth1 name wlan5").c_str()), 0);
  EXPECT_EQ(names(now + 1), (std::set<std::string>{"eth0", "wlan5", "wwan0"}));
  ASSERT_EQ(std::system(("ip -n " + ns.a + " link del wwan0").c_str()), 0);
  EXPECT_EQ(names(now + 2), (std::set<std::string>{"eth0", "wlan5"}));
}

TEST_F(RealTraffic, LosesNothingAndCountsNothingTwiceWhenKilledAtRandomMoments) {
  sampleInA(QDateTime::currentDateTime(), false);
  const auto before = kernel();

  std::atomic<bool> stop{false};
  std::thread traffic([&] {
    for (int i = 0; !stop; ++i) ns.sendTcp(i % 3 == 0 ? 78 : 77, 1'000'000);
  });
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> lifetimeMs(2, 80);
  int kills = 0;
  for (int i = 0; i < 60; ++i) {
    pid_t child = 0;
    std::string database = path.toStdString(), netns = ns.a;
    char* argv[] = {const_cast<char*>(METERING_SAMPLER), database.data(), netns.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&child, METERING_SAMPLER, nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(lifetimeMs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    kills += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  stop = true;
  traffic.join();
  EXPECT_EQ(kills, 60) << "seed " << seed;
  const Usage bookedByChildren = sum(path, "daily_usage");
  EXPECT_GT(bookedByChildren.wifiRx, 0) << "seed " << seed;

  const auto after = kernel();
  sampleInA(QDateTime::currentDateTime(), false);
  EXPECT_EQ(sqliteRows(path, "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
  EXPECT_EQ(sum(path, "daily_usage"), kernelDelta(before, after, false)) << "seed " << seed;
  EXPECT_EQ(sum(path, "hourly_usage"), kernelDelta(before, after, false)) << "seed " << seed;
}

}  // namespace
