/*
 * Finds a colour's opposite on the warm–cold scale and lifts disliked dark yellow-greens. The
 * complement search samples the hue circle in whole degrees at the input's chroma and tone, rates
 * each sample's warmth, then looks along the arc away from the input for the mirrored warmth.
 */
#include "app/core/theme/temperature.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace hct {

namespace {

// Warm colours score high, cold ones low: a function of L*a*b* hue and chroma fitted to survey data
// (Ou et al., "A study of colour emotion and colour preference").
double rawTemperature(const Hct& colour) {
  const auto lab = labFromArgb(colour.toArgb());
  const double hue = sanitizeDegrees(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
  const double chroma = std::hypot(lab[1], lab[2]);
  // Warmth peaks at a Lab hue of 50° and is lowest at 230°; chroma widens the swing, and a pure
  // grey scores -0.5.
  return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(sanitizeDegrees(hue - 50.0) * std::numbers::pi / 180.0);
}

// When a is not below b the arc runs through 0: from 350 to 20 it holds 355 and 10 but not 180.
bool isBetween(double angle, double a, double b) { return a < b ? a <= angle && angle <= b : a <= angle || angle <= b; }

struct Rated {
  Hct colour;
  double temperature;
};

}  // namespace

Hct complementOf(const Hct& input) {
  std::vector<Rated> byHue;
  byHue.reserve(361);
  // Both 0 and 360 are stored, so a hue of 359.7, rounded to 360, still has an entry.
  for (int hue = 0; hue <= 360; ++hue) {
    const Hct colour = Hct::from(hue, input.chroma(), input.tone());
    byHue.push_back({colour, rawTemperature(colour)});
  }
  std::vector<Rated> byTemperature = byHue;
  // With the input among the rated colours, its relative temperature stays within 0..1.
  byTemperature.push_back({input, rawTemperature(input)});
  std::stable_sort(byTemperature.begin(), byTemperature.end(),
                   [](const Rated& a, const Rated& b) { return a.temperature < b.temperature; });
  const Rated& coldest = byTemperature.front();
  const Rated& warmest = byTemperature.back();
  const double range = warmest.temperature - coldest.temperature;

  // If the input lies on the arc from coldest up to warmest, the search takes the other arc, from
  // warmest round to coldest, and the reverse otherwise.
  const bool coldestToWarmest = isBetween(input.hue(), coldest.colour.hue(), warmest.colour.hue());
  const double startHue = coldestToWarmest ? warmest.colour.hue() : coldest.colour.hue();
  const double endHue = coldestToWarmest ? coldest.colour.hue() : warmest.colour.hue();
  Hct answer = byHue[static_cast<std::size_t>(std::lround(input.hue()))].colour;
  if (range == 0) return answer;  // a grey: every hue is equally warm
  // An input at 0.8 of the range looks for a candidate at 0.2.
  const double wanted = 1.0 - (rawTemperature(input) - coldest.temperature) / range;

  double smallestError = 1000.0;
  for (int addend = 0; addend <= 360; ++addend) {
    const double hue = sanitizeDegrees(startHue + addend);
    if (!isBetween(hue, startHue, endHue)) continue;
    const Rated& candidate = byHue[static_cast<std::size_t>(std::lround(hue))];
    const double relative = (candidate.temperature - coldest.temperature) / range;
    const double error = std::abs(wanted - relative);
    if (error < smallestError) {
      smallestError = error;
      answer = candidate.colour;
    }
  }
  return answer;
}

bool isDisliked(const Hct& colour) {
  // Limits apply to rounded values: hue 89.6 counts as 90, while chroma 16.4 counts as 16 and
  // passes as not disliked.
  const double hue = std::round(colour.hue());
  return hue >= 90.0 && hue <= 111.0 && std::round(colour.chroma()) > 16.0 && std::round(colour.tone()) < 65.0;
}

Hct fixIfDisliked(const Hct& colour) {
  return isDisliked(colour) ? Hct::from(colour.hue(), colour.chroma(), 70.0) : colour;
}

}  // namespace hct
