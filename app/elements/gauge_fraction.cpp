/*
 * Finds the segment that holds the speed and interpolates inside it.
 */
#include "app/elements/gauge_fraction.h"

#include <array>
#include <cstddef>

double gaugeFraction(double mbps) {
  static constexpr std::array<double, 9> kBreaks{0, 5, 10, 25, 50, 100, 250, 500, 1000};
  constexpr int kSegments = int(kBreaks.size()) - 1;
  // The negated test also sends NaN to 0.
  if (!(mbps > 0)) return 0;
  for (int i = 0; i < kSegments; ++i) {
    const double low = kBreaks[std::size_t(i)];
    const double high = kBreaks[std::size_t(i) + 1];
    // 75 falls in segment 4: (4 + 25 / 50) / 8 = 0.5625.
    if (high > mbps) return (i + (mbps - low) / (high - low)) / kSegments;
  }
  return 1;
}
