#pragma once

#include <QColor>

// A colour as hue (degrees, 0..360), saturation, lightness and alpha (each 0..1), computed in double
// precision so that repeated small lightness steps do not drift.
struct Hsl {
  double hue = 0;
  double saturation = 0;
  double lightness = 0;
  double alpha = 1;

  static Hsl fromColor(const QColor& color);
  QColor toColor() const;
};
