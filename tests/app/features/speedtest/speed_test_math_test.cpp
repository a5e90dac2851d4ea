/*
 * Checks the calculations behind the speed test with fixed inputs: summarising latency samples,
 * reading response headers, turning byte counts into rates, and sizing and counting uploads. Times
 * and byte totals are passed in instead of measured, so the expected figures can be worked out by
 * hand. The engine's server details, the head parser and the phase rate build up state, so there
 * the order of the calls is part of the test.
 */
#include <gtest/gtest.h>

#include "app/core/colos.h"
#include "app/features/speedtest/phase_rate.h"
#include "app/features/speedtest/response_head.h"
#include "app/features/speedtest/speed_test_engine.h"
#include "app/features/speedtest/transfer_worker.h"

using namespace std::chrono_literals;
using Samples = std::vector<double>;

// A sample is dropped only if it exceeds both three times the median and the median plus 200. With
// a median of 10 the bounds are 30 and 210, so 400 and 700 both go. The rest keep their measured
// order, on which jitter depends.
TEST(LatencyMath, WithoutRetransmitsDropsOnlySamplesAboveBothBounds) {
  const struct {
    Samples in;
    Samples kept;
  } cases[] = {
      {{20, 21, 19, 1020, 22}, {20, 21, 19, 22}},  // 1020 > 3 × 21 and > 21 + 200
      {{50, 200, 52, 48}, {50, 200, 52, 48}},      // 200 > 3 × 52, but not > 52 + 200
      {{10, 10, 10, 10, 400, 700}, {10, 10, 10, 10}},
      {{1, 100, 1000}, {1, 100, 1000}},  // fewer than four: unchanged whatever the spread
      {{5}, {5}},
      {{}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpeedTestEngine::withoutRetransmits(c.in), c.kept) << testing::PrintToString(c.in);
}

// Jitter is the mean step between neighbours: 30, 10, 20 gives (20 + 10) ÷ 2 = 15. A single sample
// has no step, so its jitter is 0, and an empty list gives 0 for both figures.
TEST(LatencyMath, MedianAndJitter) {
  const struct {
    Samples in;
    double median;
    double jitter;
  } cases[] = {
      {{20, 21, 19, 22}, 20.5, 2.0},  // jitter in measured order: (1 + 2 + 3) ÷ 3
      {{30, 10, 20}, 20, 15},
      {{7.5}, 7.5, 0},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(SpeedTestEngine::medianOf(c.in), c.median) << testing::PrintToString(c.in);
    EXPECT_DOUBLE_EQ(SpeedTestEngine::jitterOf(c.in), c.jitter) << testing::PrintToString(c.in);
  }
}

TEST(ServerLabel, MapsDataCentreCodesAndPassesEverythingElse) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"fra", "Frankfurt"},
      {"FRA", "Frankfurt"},
      {"yul", "Montréal"},
      {"GRU", "São Paulo"},
      {"bog", "Bogotá"},
      {"LIM", "Lima"},
      {"xyz", "xyz"},
      {"Frankfurt", "Frankfurt"},
      {"", ""},
      {"Ho Chi Minh City", "Ho Chi Minh City"},
  };
  for (const auto& c : cases) EXPECT_EQ(serverLabel(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Each field is filled by the first response that has it. The ray 7d1a9b leaves the data centre
// open, so the second response can still set it from the part after its last hyphen, fra, in
// capitals. Its address x comes too late to replace the first.
TEST(ServerInfo, ReadFromHeadersAndFirstValueWins) {
  const ServerInfo first = _serverInfo({{"cf-ray", "7d1a9b"}, {"cf-meta-ip", "198.51.100.4"}});
  EXPECT_EQ(first, (ServerInfo{std::nullopt, "198.51.100.4", "7d1a9b"}));

  SpeedTestEngine engine(1s);
  engine._readServerInfo(first);
  EXPECT_FALSE(engine.colo) << "a ray without a hyphen names no data centre";
  EXPECT_EQ(engine.ip, "198.51.100.4");

  engine._readServerInfo(
      _serverInfo({{"cf-ray", "8a1b-2c3d-fra"}, {"cf-meta-city", "Frankfurt"}, {"cf-meta-ip", "x"}}));
  EXPECT_EQ(engine.colo, "FRA");
  EXPECT_EQ(engine.city, "Frankfurt");
  EXPECT_EQ(engine.ip, "198.51.100.4");

  engine._readServerInfo(_serverInfo({{"cf-ray", "1-AMS"}, {"cf-meta-city", "Amsterdam"}}));
  EXPECT_EQ(engine.colo, "FRA");
  EXPECT_EQ(engine.city, "Frankfurt");
}

TEST(ResponseHead, SkipsInterimHeadsAndKeepsTheFirstValueOfEachHeader) {
  const struct {
    std::vector<std::string_view> lines;
    long status;
    HttpHeaders headers;
  } cases[] = {
      {{"HTTP/1.1 200 OK\r\n", "CF-Ray: a-FRA\r\n", "cf-meta-city:  Frankfurt \r\n", "\r\n"},
       200,
       {{"cf-ray", "a-FRA"}, {"cf-meta-city", "Frankfurt"}}},
      {{"HTTP/1.1 100 Continue\r\n", "x: 1\r\n", "\r\n", "HTTP/1.1 503 Unavailable\r\n", "\r\n"}, 503, {}},
      {{"HTTP/1.1 200 OK\r\n", "cf-ray: first-AMS\r\n", "cf-ray: second-FRA\r\n", "\r\n"},
       200,
       {{"cf-ray", "first-AMS"}}},
      {{"HTTP/2 204\r\n", "no colon\r\n", "\r\n"}, 204, {}},
  };
  // The parser returns true once, at the blank line that ends the final head. The blank line after
  // the 100 status does not count, and the interim header x is discarded.
  for (const auto& c : cases) {
    ResponseHeadParser parser;
    std::vector<bool> ended;
    for (const auto line : c.lines) ended.push_back(parser.feed(line));
    EXPECT_TRUE(ended.back()) << c.status;
    EXPECT_EQ(std::count(ended.begin(), ended.end(), true), 1) << c.status;
    EXPECT_EQ(parser.head().status, c.status);
    EXPECT_EQ(parser.head().headers, c.headers) << c.status;
  }
  ResponseHeadParser unreadable;
  EXPECT_FALSE(unreadable.feed("HTTP/1.1 abc\r\n") || unreadable.feed("\r\n")) << "no status, no head";
}

// The larger of the two applies: 10 s gives 2 s, 5 s gives 1.5 s instead of 1 s, and for a 1 s
// phase the warm-up is longer than the phase itself.
TEST(PhaseRate, WarmUpIsAFifthOfThePhaseAndAtLeastOneAndAHalfSeconds) {
  EXPECT_EQ(PhaseRate::warmUpOf(10s), 2000ms);
  EXPECT_EQ(PhaseRate::warmUpOf(15s), 3000ms);
  EXPECT_EQ(PhaseRate::warmUpOf(5s), 1500ms);
  EXPECT_EQ(PhaseRate::warmUpOf(1s), 1500ms);
}

TEST(PhaseRate, LiveRateIsASlidingSecondOfTicks) {
  PhaseRate rate(10s);
  const auto first = rate.onTick(150ms, 187'500);
  EXPECT_EQ(first.mbps, 0) << "the first tick has nothing to compare with";
  // 187,500 bytes every 150 ms are 1,250,000 bytes or 10 megabits a second, and each tick is 0.15
  // ÷ 10 = 0.015 of the phase. Running to 4.5 s checks that the rate holds while old ticks leave
  // the window.
  for (int k = 2; k <= 30; ++k) {
    const auto live = rate.onTick(std::chrono::milliseconds(150 * k), 187'500LL * k);
    EXPECT_NEAR(live.mbps, 10.0, 1e-9) << "tick " << k;
    EXPECT_DOUBLE_EQ(live.fraction, 0.015 * k);
  }
  EXPECT_EQ(rate.onTick(12s, 187'500LL * 80).fraction, 1.0) << "the fraction is clamped";
}

TEST(PhaseRate, FinalRateLeavesOutTheWarmUp) {
  PhaseRate rate(5s);
  rate.onTick(1000ms, 5'000'000);  // fast start, left out
  rate.onTick(1500ms, 6'000'000);  // baseline
  rate.onTick(3000ms, 7'000'000);
  // Counted from the baseline, 4,000,000 bytes in 4 s make 8 Mbps. Counted from the start,
  // 10,000,000 bytes in 5.5 s would make about 14.5.
  EXPECT_DOUBLE_EQ(rate.finalRate(5500ms, 10'000'000), 4'000'000 * 8 / 4.0 / 1e6);

  PhaseRate early(5s);
  early.onTick(600ms, 1'000'000);
  // Without a baseline the whole second counts, so 2,500,000 bytes make 20 Mbps. A phase of no
  // length gives 0 instead of dividing by zero.
  EXPECT_DOUBLE_EQ(early.finalRate(1000ms, 2'500'000), 2'500'000 * 8 / 1.0 / 1e6) << "ended before the warm-up";
  EXPECT_EQ(PhaseRate(5s).finalRate(0ms, 0), 0.0);
}

// The time limit is strict: 899 ms doubles the size, 900 ms does not. In the loop each result is
// fed back in, so seven doublings lead from 524,288 to 67,108,864 and the last two calls stay
// there.
TEST(UploadSize, DoublesAfterQuickRequestsUpToSixtyFourMebibytes) {
  EXPECT_EQ(TransferWorker::nextUploadSize(524'288, 899ms), 1'048'576);
  EXPECT_EQ(TransferWorker::nextUploadSize(524'288, 900ms), 524'288);
  qint64 size = TransferWorker::firstUploadSize;
  std::vector<qint64> sizes;
  for (int i = 0; i < 9; ++i) sizes.push_back(size = TransferWorker::nextUploadSize(size, 10ms));
  EXPECT_EQ(sizes,
            (std::vector<qint64>{1 << 20, 1 << 21, 1 << 22, 1 << 23, 1 << 24, 1 << 25, 1 << 26, 1 << 26, 1 << 26}));
}

// The count is the bytes handed over less those still queued, but not below zero: 60,000 − 65,000
// would be −5,000 and counts as 0.
TEST(UploadCount, CountsOnlyWhatTheServerAcknowledged) {
  const struct {
    qint64 handed;
    qint64 unacknowledged;
    qint64 delivered;
  } cases[] = {
      {4'000'000, 0, 4'000'000},          // queues drained: everything arrived
      {4'000'000, 2'500'000, 1'500'000},  // the send queues filling at the start of a phase
      {0, 900, 0},                        // only request heads and TLS framing queued
      {60'000, 65'000, 0},                // framing makes the queue a little larger than the body
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TransferWorker::deliveredBytes(c.handed, c.unacknowledged), c.delivered)
        << c.handed << " handed, " << c.unacknowledged << " unacknowledged";
  }
}
