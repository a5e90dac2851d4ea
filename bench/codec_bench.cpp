// Encoding and decoding the two messages the channel carries most: the once-a-second live event and
// a year of day-usage maps (the reply to "getUsage"). Prints operations per second.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/standard_codec.h"

using namespace engine;

namespace {

// Two builders make the message values, and encode and decode each run the codec over one of them.
// The registrations at the end pair both functions with both values. Values are built outside the
// timed loops, and DoNotOptimize keeps the compiler from dropping the unused results.
Value liveEvent() {
  return Map{{"rx", 1234567.5}, {"tx", 89012.25}, {"net", "wifi"}, {"ts", std::int64_t{1765880000000}}};
}

Value dayUsageList() {
  List days;
  for (int i = 0; i < 400; ++i) {
    char day[16];
    // Every month gets 28 days and the year wraps after 336 entries: i = 335 gives 2025-12-28, i =
    // 336 gives 2025-01-01 again.
    std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + (i / 28) % 12, 1 + i % 28);
    days.push_back(Map{{"day", day},
                       {"wifiRx", std::int64_t{5'000'000'000} + i},
                       {"wifiTx", std::int64_t{700'000'000} + i},
                       {"mobileRx", std::int64_t{120'000'000} + i},
                       {"mobileTx", std::int64_t{9'000'000} + i}});
  }
  return days;
}

void encode(benchmark::State& state, const Value& value) {
  for (auto _ : state) benchmark::DoNotOptimize(StandardCodec::encode(value));
  state.SetItemsProcessed(state.iterations());
}

void decode(benchmark::State& state, const Value& value) {
  // Encoded once before the loop, so only the decoding is timed.
  const QByteArray bytes = StandardCodec::encode(value);
  for (auto _ : state) benchmark::DoNotOptimize(StandardCodec::decode(bytes));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

}  // namespace

BENCHMARK_CAPTURE(encode, live_event, liveEvent());
BENCHMARK_CAPTURE(decode, live_event, liveEvent());
BENCHMARK_CAPTURE(encode, day_usage_x400, dayUsageList());
BENCHMARK_CAPTURE(decode, day_usage_x400, dayUsageList());

BENCHMARK_MAIN();
