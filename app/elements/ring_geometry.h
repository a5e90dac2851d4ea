#pragma once

#include <algorithm>

#include <QPointF>
#include <QSizeF>

// The ring shared by the speed ring's painters, on the square of the shorter side centred in `size`:
// the stroke width w = 0.045 × side and the radius r = side ÷ 2 − w.
struct RingGeometry {
  QPointF centre;
  double side = 0;
  double w = 0;
  double r = 0;

  static RingGeometry of(QSizeF size) {
    const double side = std::min(size.width(), size.height());
    const double w = 0.045 * side;
    return {QPointF(size.width() / 2, size.height() / 2), side, w, side / 2 - w};
  }
};
