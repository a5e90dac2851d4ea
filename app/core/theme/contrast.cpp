#include "app/core/theme/contrast.h"

#include <algorithm>
#include <cmath>

#include "app/core/theme/hsl.h"

namespace {

double linearChannel(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor opaque(QColor color) {
  color.setAlphaF(1.0);
  return color;
}

// Colours are painted with 8 bits a channel, so a colour is judged, and handed out, as it will be
// painted: a finer colour rounded to 8 bits can fall short of the ratio it was chosen for.
QColor painted(const QColor& color) {
  const QColor rgb = color.toRgb();
  return QColor(rgb.red(), rgb.green(), rgb.blue(), rgb.alpha());
}

}  // namespace

// From the 8-bit channels in double precision: QColor's float channels are single precision.
double relativeLuminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * linearChannel(rgb.red() / 255.0) + 0.7152 * linearChannel(rgb.green() / 255.0) +
         0.0722 * linearChannel(rgb.blue() / 255.0);
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

FillPair fillFor(const QColor& color, double minRatio) {
  const QColor base = opaque(painted(color));
  const Hsl hsl = Hsl::fromColor(base);
  if (relativeLuminance(base) <= 0.45) {
    const QColor white(Qt::white);
    for (int i = 0; i <= 10; ++i) {
      Hsl candidate = hsl;
      candidate.alpha = 1.0;
      candidate.lightness = std::clamp(hsl.lightness - 0.014 * i, 0.0, 1.0);
      const QColor fill = painted(candidate.toColor());
      if (contrastRatio(white, fill) >= minRatio) return {fill, white};
    }
  }
  const QColor darkOfSameHue = Hsl{hsl.hue, 0.6, 0.12, 1.0}.toColor();
  return {base, readableOn(darkOfSameHue, base, minRatio)};
}

QColor readableOn(const QColor& text, const QColor& background, double minRatio) {
  Hsl current = Hsl::fromColor(opaque(text.toRgb()));
  const double step = relativeLuminance(background) > 0.4 ? -0.02 : 0.02;
  for (int i = 0; i < 50; ++i) {
    if (contrastRatio(painted(current.toColor()), background) >= minRatio) break;
    current.lightness = std::clamp(current.lightness + step, 0.0, 1.0);
  }
  return painted(current.toColor());
}
