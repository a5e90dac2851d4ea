// The counters and the usage store on real kernel counters: traffic moved across veth pairs in
// network namespaces this test creates, booked and compared with the kernel's own figures, also
// while the sampling process is killed at random moments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>

#include <QDateTime>
#include <QElapsedTimer>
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

// Starts the sampler on `database` in the namespace `netns`; with `output`, its reports of each sample
// come through the returned pipe's read end.
pid_t spawnSampler(const QString& database, const std::string& netns, int* output = nullptr) {
  std::string path = database.toStdString(), ns = netns, report = "--report";
  char* argv[] = {const_cast<char*>(METERING_SAMPLER), path.data(), ns.data(), output ? report.data() : nullptr,
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipe[2] = {-1, -1};
  if (output) {
    if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  }
  pid_t child = -1;
  if (::posix_spawn(&child, METERING_SAMPLER, &actions, nullptr, argv, environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (output) {
    ::close(pipe[1]);
    *output = pipe[0];
  }
  return child;
}

void killAndReap(pid_t child, int* status = nullptr) {
  ::kill(child, SIGKILL);
  int ignored = 0;
  ::waitpid(child, status ? status : &ignored, 0);
}

// How long the sampler takes on this build and this machine as it is loaded now: from its start to
// its first booked sample, and then for each further sample. The slowest of three runs.
struct SamplerTiming {
  double firstMs = 0;
  double eachMs = 0;
};

SamplerTiming measureSampler(const QString& database, const std::string& netns) {
  SamplerTiming slowest;
  for (int run = 0; run < 3; ++run) {
    int output = -1;
    QElapsedTimer clock;
    clock.start();
    const pid_t child = spawnSampler(database, netns, &output);
    if (child < 0) return slowest;
    std::vector<double> at;
    std::string pending;
    pollfd wait{output, POLLIN, 0};
    while (at.size() < 3 && ::poll(&wait, 1, 30000) > 0) {
      char bytes[64];
      const ssize_t n = ::read(output, bytes, sizeof bytes);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i)
        if (bytes[i] == '\n') at.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    killAndReap(child);
    ::close(output);
    if (at.size() < 3) return {};
    slowest.firstMs = std::max(slowest.firstMs, at[0]);
    slowest.eachMs = std::max(slowest.eachMs, (at[2] - at[0]) / 2);
  }
  return slowest;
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
  // The kill moments follow the sampler's measured pace, so that on a fast machine as on a slow one
  // some fall before a child's first commit, some inside a sample and some after a few: spread evenly
  // over twice the start-up and four samples, each at a random point of its own slot.
  // Timed on a database of its own, so that only the killed children book into the one checked.
  const SamplerTiming timing = measureSampler(dir.filePath("timing.sqlite"), ns.a);
  ASSERT_GT(timing.firstMs, 0) << "the sampler reported no samples";
  const double spanMs = 2 * timing.firstMs + 4 * timing.eachMs;
  std::printf("sampler: first sample after %.1f ms, then every %.1f ms\n", timing.firstMs, timing.eachMs);
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> withinSlot(0, 1);
  constexpr int children = 60;
  int kills = 0;
  for (int i = 0; i < children; ++i) {
    const pid_t child = spawnSampler(path, ns.a);
    ASSERT_GT(child, 0);
    const double lifetimeMs = (i + withinSlot(random)) * spanMs / children;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(lifetimeMs));
    int status = 0;
    killAndReap(child, &status);
    kills += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  stop = true;
  traffic.join();
  const std::string run = "seed " + std::to_string(seed) + ", first sample after " + std::to_string(timing.firstMs) +
                          " ms, then every " + std::to_string(timing.eachMs) + " ms";
  EXPECT_EQ(kills, children) << run;
  const Usage bookedByChildren = sum(path, "daily_usage");
  EXPECT_GT(bookedByChildren.wifiRx, 0) << run;

  const auto after = kernel();
  sampleInA(QDateTime::currentDateTime(), false);
  EXPECT_EQ(sqliteRows(path, "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
  EXPECT_EQ(sum(path, "daily_usage"), kernelDelta(before, after, false)) << run;
  EXPECT_EQ(sum(path, "hourly_usage"), kernelDelta(before, after, false)) << run;
}

}  // namespace
