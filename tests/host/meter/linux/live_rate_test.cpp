// The real meter loop on a real link: a sender in one network namespace pushes TCP data through a
// veth pair whose far end is rate-limited with tc, and the live events the meter sends on "qor/live"
// must report that rate. Everything stays inside two namespaces this test makes and removes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/event_channel.h"
#include "engine/preferences_store.h"
#include "host/meter/meter_plugin.h"
#include "host/metering/usage_store.h"
#include "tests/host/meter/fakes.h"
#include "tests/support/event_loop.h"

namespace {

constexpr double shapedBytesPerSecond = 500'000;  // tc's 4 Mbit/s
constexpr int port = 47913;

bool run(const QStringList& command) { return QProcess::execute(command.front(), command.mid(1)) == 0; }

int openNamespace(const QString& name) {
  return ::open(("/run/netns/" + name).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
}

class LiveRate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    const QString id = QString::number(getpid());
    meterSide = "tvl-meter-" + id;
    senderSide = "tvl-send-" + id;
    const QString a = "tva" + id, b = "tvb" + id;
    ASSERT_TRUE(run({"ip", "netns", "add", meterSide}));
    ASSERT_TRUE(run({"ip", "netns", "add", senderSide}));
    ASSERT_TRUE(run({"ip", "link", "add", a, "type", "veth", "peer", "name", b}));
    ASSERT_TRUE(run({"ip", "link", "set", a, "netns", meterSide, "name", "eth0"}));
    ASSERT_TRUE(run({"ip", "link", "set", b, "netns", senderSide, "name", "eth0"}));
    const auto in = [](const QString& ns, QStringList command) {
      return run(QStringList{"ip", "netns", "exec", ns} + command);
    };
    ASSERT_TRUE(in(meterSide, {"ip", "addr", "add", "10.213.0.1/24", "dev", "eth0"}));
    ASSERT_TRUE(in(senderSide, {"ip", "addr", "add", "10.213.0.2/24", "dev", "eth0"}));
    for (const QString& ns : {meterSide, senderSide}) {
      ASSERT_TRUE(in(ns, {"ip", "link", "set", "eth0", "up"}));
      ASSERT_TRUE(in(ns, {"ip", "link", "set", "lo", "up"}));
    }
    ASSERT_TRUE(in(senderSide, {"tc", "qdisc", "add", "dev", "eth0", "root", "tbf", "rate", "4mbit", "burst", "64kb",
                                "latency", "400ms"}));
    home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = openNamespace(meterSide);
    ASSERT_EQ(setns(target, CLONE_NEWNET), 0);
    ::close(target);
  }

  void TearDown() override {
    stop = true;
    if (sender.joinable()) sender.join();
    if (receiver.joinable()) receiver.join();
    if (home >= 0) {
      setns(home, CLONE_NEWNET);
      ::close(home);
    }
    run({"ip", "netns", "del", meterSide});
    run({"ip", "netns", "del", senderSide});
  }

  // Sends zeros from the sender's namespace to the meter's until told to stop.
  void startTraffic() {
    std::atomic<bool> listening = false;
    sender = std::thread([this, &listening] {
      const int ns = openNamespace(senderSide);
      if (setns(ns, CLONE_NEWNET) != 0) return;
      ::close(ns);
      const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int yes = 1;
      setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      sockaddr_in address{AF_INET, htons(port), {}, {}};
      inet_pton(AF_INET, "10.213.0.2", &address.sin_addr);
      bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
      listen(server, 1);
      // Time limits on every blocking call, so that stopping never waits on a stuck socket.
      timeval timeout{0, 200000};
      setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      listening = true;
      int peer = -1;
      while (!stop && peer < 0) peer = accept(server, nullptr, nullptr);
      setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      const std::vector<char> chunk(16384, 0);
      while (!stop) {
        if (send(peer, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      }
      if (peer >= 0) ::close(peer);
      ::close(server);
    });
    ASSERT_TRUE(runUntil([&] { return listening.load(); }));
    receiver = std::thread([this] {
      const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{AF_INET, htons(port), {}, {}};
      inet_pton(AF_INET, "10.213.0.2", &address.sin_addr);
      if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
      timeval timeout{0, 200000};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      std::vector<char> buffer(65536);
      while (!stop) recv(client, buffer.data(), buffer.size(), 0);
      ::close(client);
    });
  }

  // Waits until the link carries the shaped rate, two one-second windows in a row within 5 % of it:
  // TCP takes its time to get there, longer on a busy machine. False when it never does in 20 s.
  static bool reachesShapedRate() {
    const auto received = [] {
      const Counters now = TrafficCounters::readMac(TrafficCounters::uptime());
      const auto eth0 = now.ifaces.find("eth0");
      return eth0 == now.ifaces.end() ? 0.0 : double(eth0->second.rx);
    };
    int steady = 0;
    for (int window = 0; window < 20 && steady < 2; ++window) {
      QElapsedTimer clock;
      clock.start();
      const double before = received();
      drainEvents(1000);
      const double rate = (received() - before) / (double(clock.nsecsElapsed()) / 1e9);
      steady = std::abs(rate - shapedBytesPerSecond) <= shapedBytesPerSecond * 0.05 ? steady + 1 : 0;
    }
    return steady == 2;
  }

  QString meterSide, senderSide;
  int home = -1;
  std::atomic<bool> stop = false;
  std::thread sender, receiver;
};

TEST_F(LiveRate, LiveEventsReportTheShapedRate) {
  QTemporaryDir dir;
  engine::PreferencesStore prefs(dir.filePath("host.json"));
  UsageStore store(dir.filePath("usage.sqlite"));
  RecordingMenuBar menuBar;
  auto [host, app] = engine::BinaryMessenger::createPair();
  MeterPlugin::Services services;
  services.uptime = TrafficCounters::uptime;
  services.now = [] { return QDateTime::currentDateTime(); };
  services.readCounters = TrafficCounters::readMac;
  services.store = &store;
  services.menuBar = &menuBar;
  services.prefs = &prefs;
  MeterPlugin meter(*host, std::move(services));

  std::vector<double> rates;
  auto subscription = engine::EventChannel(*app, "qor/live").listen({}, [&](const engine::Value& event) {
    rates.push_back(event["rx"].numberOr(-1));
  });
  startTraffic();
  ASSERT_TRUE(reachesShapedRate()) << "the link never settled at the shaped rate";
  meter.start();
  ASSERT_TRUE(runUntil([&] { return rates.size() >= 7; }, 15000));
  subscription.cancel();

  // The first second still includes the start-up. Single seconds wobble with TCP's pacing on a busy
  // machine; over the run the meter must report the shaped rate within 5 %.
  for (std::size_t i = 1; i < rates.size(); ++i) std::printf("tick %zu: %.0f B/s\n", i, rates[i]);
  const double mean = std::accumulate(rates.begin() + 1, rates.end(), 0.0) / double(rates.size() - 1);
  EXPECT_NEAR(mean, shapedBytesPerSecond, shapedBytesPerSecond * 0.05);
}

}  // namespace
