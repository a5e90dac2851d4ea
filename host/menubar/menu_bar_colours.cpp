/*
 * Derives a download and an upload colour from one accent by way of HSL, where lightness can be
 * limited and hue turned separately. Hues are degrees from 0 up to but not including 360;
 * saturation and lightness run from 0 to 1.
 */
#include <algorithm>
#include <cmath>

#include "host/menubar/menu_bar_renderer.h"

namespace {

struct Hsl {
  double h;  // degrees
  double s;
  double l;
};

Hsl hsl(double r, double g, double b) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = (max + min) / 2;
  // A grey has no hue, and returning here also avoids dividing by a zero spread.
  if (max == min) return {0, 0, l};
  const double d = max - min;
  const double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  double h;
  // The added 6 keeps hues between magenta and red positive: r 1, g 0, b 0.5 gives 60 * 5.5 = 330.
  if (max == r)
    h = 60 * ((g - b) / d + (g < b ? 6 : 0));
  else if (max == g)
    h = 60 * ((b - r) / d + 2);
  else
    h = 60 * ((r - g) / d + 4);
  return {h, s, l};
}

QColor fromHSL(double h, double s, double l) {
  const double c = (1 - std::abs(2 * l - 1)) * s;
  const double x = c * (1 - std::abs(std::fmod(h / 60, 2.0) - 1));
  const double m = l - c / 2;
  double r, g, b;
  if (h < 60)
    r = c, g = x, b = 0;
  else if (h < 120)
    r = x, g = c, b = 0;
  else if (h < 180)
    r = 0, g = c, b = x;
  else if (h < 240)
    r = 0, g = x, b = c;
  else if (h < 300)
    r = x, g = 0, b = c;
  else
    r = c, g = 0, b = x;
  return QColor::fromRgbF(float(r + m), float(g + m), float(b + m), 1.0f);
}

}  // namespace

namespace MenuBarRenderer {

// For the accent 0x0000FF, hue 240 and lightness 0.5, the download colour gets lightness 0.58 on
// dark and 0.45 on light. The upload hue is 240 + 165 = 405, wrapped to 45.
std::pair<QColor, QColor> colours(std::uint32_t accent, bool dark) {
  const auto channel = [&](int shift) { return ((accent >> shift) & 0xFF) / 255.0; };
  const Hsl a = hsl(channel(16), channel(8), channel(0));
  const QColor download = fromHSL(a.h, a.s, dark ? std::max(a.l, 0.58) : std::min(a.l, 0.45));
  const QColor upload = fromHSL(std::fmod(a.h + 165, 360.0), 0.85, dark ? 0.6 : 0.4);
  return {download, upload};
}

}  // namespace MenuBarRenderer
