/*
 * Checks the latency measured while a transfer loads the line, from the arithmetic up to the
 * engine. The first tests feed fixed figures to the median and to the added delay, which is the
 * loaded ping less the idle ping. The sampler tests then time real handshakes against a loopback
 * listener. The engine tests run whole phases against a local HTTPS server, where the idle ping
 * has to come first for a phase to get a loaded figure.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "app/features/speedtest/added_delay.h"
#include "app/features/speedtest/loaded_latency.h"
#include "app/features/speedtest/speed_test_engine.h"
#include "tests/app/features/speedtest/test_server.h"
#include "tests/support/await_task.h"

using namespace std::chrono_literals;

namespace {

// An even count averages the middle two: 48, 112, 50, 300 sorts to 48, 50, 112, 300, and (50 +
// 112) / 2 = 81. The samples need not arrive sorted.
TEST(LoadedLatencyMath, TheMedianOfThePhaseOrNothingWithoutSamples) {
  const struct {
    std::vector<double> samples;
    std::optional<double> median;
  } cases[] = {
      {{}, std::nullopt},
      {{48}, 48},
      {{300, 48, 112}, 112},
      {{48, 112, 50, 300}, 81},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadedLatencySampler::medianOf(c.samples), c.median) << testing::PrintToString(c.samples);
}

// The larger loaded ping counts, less the idle 20: for 48 and 120 that is 120 - 20 = 100, which is
// already high, while 99.9 is still moderate. Likewise 30 is moderate and 29.9 low. A missing
// direction is ignored, and with both missing there is no rating.
TEST(AddedDelayRating, TheWorseDirectionOverTheIdlePingDecides) {
  const struct {
    std::optional<double> down, up;
    std::optional<double> added;
    std::optional<AddedDelay> rating;
  } cases[] = {
      // idle ping 20 ms throughout
      {48, 49.9, 29.9, AddedDelay::low},
      {50, std::nullopt, 30, AddedDelay::moderate},
      {std::nullopt, 119.9, 99.9, AddedDelay::moderate},
      {48, 120, 100, AddedDelay::high},
      {300, 21, 280, AddedDelay::high},
      {15, std::nullopt, 0, AddedDelay::low},  // faster than idle: nothing added
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SpeedTestResult result;
    result.ping = 20;
    result.loadedPingDown = c.down;
    result.loadedPingUp = c.up;
    const std::string name = testing::PrintToString(c.down) + " " + testing::PrintToString(c.up);
    const auto added = AddedDelayRating::worstAddedMs(result);
    // Must hold before the next check, where a missing value reads as 0 and would pass for a
    // measured 0.
    ASSERT_EQ(added.has_value(), c.added.has_value()) << name;
    EXPECT_NEAR(added.value_or(0), c.added.value_or(0), 1e-9) << name;
    EXPECT_EQ(AddedDelayRating::of(result), c.rating) << name;
  }
}

TEST(AddedDelayRating, TextsNameTheMissingDirectionAndExplainBufferbloat) {
  SpeedTestResult result;
  result.ping = 20;
  // Only the download is set, so the texts have to cope with an unmeasured upload. The added delay
  // is 112 - 20 = 92 ms, hence moderate.
  result.loadedPingDown = 112;
  EXPECT_EQ(AddedDelayRating::pingText(result.loadedPingDown), "112 ms");
  EXPECT_EQ(AddedDelayRating::pingText(result.loadedPingUp), "—");
  EXPECT_EQ(AddedDelayRating::spoken(result),
            "Latency under load: 112\u00A0ms while downloading, not measured while uploading. Added delay: moderate");
  EXPECT_EQ(AddedDelayRating::explanation(result),
            "Bufferbloat: how much longer everything on your connection waits while it is busy downloading or "
            "uploading. This test added up to 92\u00A0ms to the idle ping of 20\u00A0ms. Under 30\u00A0ms is low, "
            "under 100\u00A0ms moderate, more is high.");
}

// A loopback listener that counts the handshakes it sees and drops each connection.
class Listener {
 public:
  Listener() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time;
      // otherwise the count could fall behind.
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        ++accepted;
        socket->abort();
        socket->deleteLater();
      }
    });
  }
  quint16 port() const { return server.serverPort(); }

  QTcpServer server;
  int accepted = 0;
};

TEST(LoadedLatencySampler, SamplesOnASocketOfItsOwnUntilStopped) {
  Listener listener;
  // The 30 s phase far outlasts the test, so only stop() can end the sampling.
  LoadedLatencySampler sampler(QHostAddress::LocalHost, listener.port(), 30s);
  ASSERT_TRUE(runUntil([&] { return sampler.handshakes() >= 3; }, 5000));
  const std::optional<double> median = sampler.stop();
  ASSERT_TRUE(median);
  EXPECT_GT(*median, 0);
  EXPECT_LT(*median, 1000);
  const int made = sampler.handshakes();
  // Three further intervals would show up as new handshakes if the sampler were still running.
  drainEvents(3 * int(LoadedLatencySampler::interval.count()));
  EXPECT_EQ(sampler.handshakes(), made) << "nothing after stop";
  EXPECT_LE(listener.accepted, made + 1) << "at most the handshake in flight when stopped";
  // A second stop() gives the same median again.
  EXPECT_EQ(sampler.stop(), median);
}

TEST(LoadedLatencySampler, NoSampleLeavesThePhaseWithoutAFigure) {
  Listener listener;
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost);
  // Read while the server still listens, because a closed QTcpServer reports port 0. After close()
  // nothing accepts on this port, so handshakes are refused.
  const quint16 refusing = closed.serverPort();
  closed.close();
  const struct {
    const char* name;
    quint16 port;
    std::chrono::milliseconds phaseLength;
    int waitMs;
  } cases[] = {
      {"stopped before the first slot", listener.port(), 30s, 100},
      {"phase shorter than one interval", listener.port(), 300ms, 1000},
      {"every handshake refused", refusing, 30s, 1000},
  };
  for (const auto& c : cases) {
    LoadedLatencySampler sampler(QHostAddress::LocalHost, c.port, c.phaseLength);
    drainEvents(c.waitMs);
    EXPECT_EQ(sampler.stop(), std::nullopt) << c.name;
    EXPECT_EQ(sampler.handshakes(), 0) << c.name;
  }
  // The first two cases use this listener, so not even an attempt was made: the sampler does not
  // connect at once, nor within a 300 ms phase.
  EXPECT_EQ(listener.accepted, 0);
}

class LoadedLatencyEngineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { certificates = new TestCertificates; }
  static void TearDownTestSuite() { delete certificates; }

  // Waits for the transfers to exit, so that one case's work does not run on into the next. An
  // engine that has no transfers needs only the cancel.
  static void finish(SpeedTestEngine& engine) {
    engine.cancel();
    if (engine.transfers) {
      EXPECT_TRUE(runUntil([&] { return engine.transfers->exited(); }, 5000));
    }
  }

  // Made once for the whole suite and shared by its tests.
  static inline TestCertificates* certificates = nullptr;
};

// Each transfer phase gets its own figure; the idle ping keeps its sixteen samples.
TEST_F(LoadedLatencyEngineTest, EachTransferPhaseGetsItsOwnFigure) {
  const struct {
    const char* name;
    std::chrono::milliseconds phaseLength;
    bool latencyFirst;
    bool measured;
  } cases[] = {
      {"after the idle ping", 1500ms, true, true},
      {"phases shorter than one interval", 300ms, true, false},
      {"no idle ping, so no address to ping", 1500ms, false, false},
  };
  TestServer server(*certificates, {});
  for (const auto& c : cases) {
    SpeedTestEngine engine(c.phaseLength, {server.base(), certificates->caFile()});
    if (c.latencyFirst) {
      int idleSamples = 0;
      awaitTask(engine.measureLatency([&](double, double) { ++idleSamples; }));
      EXPECT_EQ(idleSamples, 16) << c.name;
    }
    // Noted after the idle ping, so the growth checked below comes from the transfer phases alone.
    const qint64 before = engine.dataUsed;
    awaitTask(engine.measureDownload([](double, double) {}));
    // Saved before the upload starts, so a figure that only appeared during the upload would not
    // count for the download.
    const bool afterDown = engine.loadedPingDown.has_value();
    EXPECT_FALSE(engine.loadedPingUp) << c.name;
    awaitTask(engine.measureUpload([](double, double) {}));
    EXPECT_EQ(afterDown, c.measured) << c.name;
    EXPECT_EQ(engine.loadedPingUp.has_value(), c.measured) << c.name;
    if (c.measured) {
      EXPECT_GT(*engine.loadedPingDown, 0) << c.name;
      EXPECT_GT(*engine.loadedPingUp, 0) << c.name;
    }
    EXPECT_GT(engine.dataUsed, before) << c.name;
    finish(engine);
  }
}

TEST_F(LoadedLatencyEngineTest, CancelStopsTheSamplingOfThePhaseInFlight) {
  TestServer server(*certificates, {});
  SpeedTestEngine engine(30s, {server.base(), certificates->caFile()});
  awaitTask(engine.measureLatency([](double, double) {}));
  // The task is kept rather than awaited, so that the cancel can come in the middle of the phase.
  auto phase = engine.measureDownload([](double, double) {});
  drainEvents(1000);
  engine.cancel();
  // A cancelled phase ends within 5 s instead of running its full 30 s, and returns a rate of 0.
  EXPECT_EQ(awaitTask(std::move(phase), 5000), 0.0);
  EXPECT_FALSE(engine.loadedPingDown) << "a cancelled phase has no figure";
  finish(engine);
}

}  // namespace
