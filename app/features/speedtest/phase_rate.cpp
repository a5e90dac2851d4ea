/*
 * Turns running byte totals into Mbit/s. Each tick stores a sample and returns the live rate, and
 * the first tick past the warm-up becomes the baseline that the final rate is measured from, so
 * the ticks have to come before that call.
 */
#include "app/features/speedtest/phase_rate.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto window = 1s;
constexpr size_t keptSamples = 20;

double mbps(qint64 bytes, std::chrono::milliseconds span) {
  const double seconds = std::chrono::duration<double>(span).count();
  return seconds > 0 ? static_cast<double>(bytes) * 8 / seconds / 1'000'000 : 0.0;
}

}  // namespace

PhaseRate::PhaseRate(std::chrono::milliseconds duration) : duration(duration), warm(warmUpOf(duration)) {}

std::chrono::milliseconds PhaseRate::warmUpOf(std::chrono::milliseconds duration) {
  return std::max(duration / 5, std::chrono::milliseconds(1500));
}

PhaseRate::Live PhaseRate::onTick(std::chrono::milliseconds elapsed, qint64 bytes) {
  samples.push_back({bytes, elapsed});
  if (!baseline && elapsed >= warm) baseline = Sample{bytes, elapsed};
  const auto start =
      std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.t >= elapsed - window; });
  // Totals are cumulative, so the rate is a difference: 2,000,000 bytes at 1000 ms and 4,500,000
  // at 2000 ms give 20 Mbit/s. The sample just pushed satisfies the search, so `start` is valid.
  const double rate = mbps(bytes - start->bytes, elapsed - start->t);
  if (samples.size() > keptSamples) samples.pop_front();
  const double fraction = duration.count() > 0 ? static_cast<double>(elapsed.count()) / duration.count() : 1.0;
  return {rate, std::clamp(fraction, 0.0, 1.0)};
}

double PhaseRate::finalRate(std::chrono::milliseconds elapsed, qint64 bytes) const {
  const Sample from = baseline.value_or(Sample{0, 0ms});
  return mbps(bytes - from.bytes, elapsed - from.t);
}
