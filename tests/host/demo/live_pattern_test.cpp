#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/demo/live_pattern.h"

namespace {

std::vector<LivePattern::Rates> take(std::uint64_t seed, int seconds) {
  LivePattern pattern(seed);
  std::vector<LivePattern::Rates> samples;
  for (int i = 0; i < seconds; ++i) samples.push_back(pattern.next());
  return samples;
}

}  // namespace

// Ten minutes look like someone using the network: a few MB/s on average, bursts above 8 MB/s, quiet
// seconds below 100 kB/s, uploads well below downloads, and no jump from quiet to a burst in one second.
TEST(LivePattern, LooksLikeRealTrafficAndRepeatsForItsSeed) {
  for (std::uint64_t seed : {1u, 7u, 20240309u}) {
    const auto samples = take(seed, 600);
    double rxSum = 0, txSum = 0, biggestRise = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      rxSum += samples[i].rx;
      txSum += samples[i].tx;
      if (i > 0) biggestRise = std::max(biggestRise, samples[i].rx - samples[i - 1].rx);
    }
    const auto [low, high] = std::ranges::minmax(samples, {}, &LivePattern::Rates::rx);
    EXPECT_GT(rxSum / 600, 1e6) << seed;
    EXPECT_LT(rxSum / 600, 6e6) << seed;
    EXPECT_GT(high.rx, 8e6) << seed;
    EXPECT_LT(low.rx, 1e5) << seed;
    EXPECT_LT(txSum, rxSum * 0.25) << seed;
    EXPECT_LT(biggestRise, 7e6) << seed;
  }
  const auto a = take(7, 50), b = take(7, 50), c = take(8, 50);
  EXPECT_TRUE(std::ranges::equal(a, b, [](auto x, auto y) { return x.rx == y.rx && x.tx == y.tx; }));
  EXPECT_FALSE(std::ranges::equal(a, c, [](auto x, auto y) { return x.rx == y.rx && x.tx == y.tx; }));
}
