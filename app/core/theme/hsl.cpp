/*
 * Converts between QColor and hue, saturation and lightness, with plain arithmetic and no shared
 * state.
 */
#include "app/core/theme/hsl.h"

#include <algorithm>
#include <cmath>

Hsl Hsl::fromColor(const QColor& color) {
  const double red = color.redF();
  const double green = color.greenF();
  const double blue = color.blueF();
  const double max = std::max({red, green, blue});
  const double min = std::min({red, green, blue});
  const double delta = max - min;

  Hsl hsl;
  hsl.alpha = color.alphaF();
  hsl.lightness = (max + min) / 2.0;
  // A grey has no hue or saturation, so both stay 0. This also keeps delta out of the divisions
  // below.
  if (delta == 0.0) return hsl;
  if (max == red) {
    hsl.hue = 60.0 * std::fmod((green - blue) / delta, 6.0);
  } else if (max == green) {
    hsl.hue = 60.0 * ((blue - red) / delta + 2.0);
  } else {
    hsl.hue = 60.0 * ((red - green) / delta + 4.0);
  }
  // Only the red branch can go below 0, when blue exceeds green: red 1, green 0, blue 0.5 gives
  // -30, stored as 330.
  if (hsl.hue < 0) hsl.hue += 360.0;
  // Unequal channels put the lightness strictly between 0 and 1, so the divisor is not 0; the
  // clamp takes off rounding excess.
  hsl.saturation = std::clamp(delta / (1.0 - std::abs(2.0 * hsl.lightness - 1.0)), 0.0, 1.0);
  return hsl;
}

QColor Hsl::toColor() const {
  const double chroma = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
  const double secondary = chroma * (1.0 - std::abs(std::fmod(hue / 60.0, 2.0) - 1.0));
  const double match = lightness - chroma / 2.0;
  double red = 0, green = 0, blue = 0;
  if (hue < 60.0) {
    red = chroma, green = secondary;
  } else if (hue < 120.0) {
    red = secondary, green = chroma;
  } else if (hue < 180.0) {
    green = chroma, blue = secondary;
  } else if (hue < 240.0) {
    green = secondary, blue = chroma;
  } else if (hue < 300.0) {
    red = secondary, blue = chroma;
  } else {
    red = chroma, blue = secondary;
  }
  // Sums can land a hair outside 0..1 through rounding, or further if a caller moved the lightness
  // out of range.
  const auto channel = [](double value) { return std::clamp(value, 0.0, 1.0); };
  return QColor::fromRgbF(channel(red + match), channel(green + match), channel(blue + match), channel(alpha));
}
