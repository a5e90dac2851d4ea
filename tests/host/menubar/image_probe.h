#pragma once

#include <cmath>

#include <QColor>
#include <QImage>

// Reads a tray image in the layout's own coordinates: points from the left and from the bottom of the
// 22-point-high image, multiplied by the image's scale.
struct ImageProbe {
  const QImage& image;
  double scale = 1;

  QPoint pixel(double x, double y) const {
    return {static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor((22 - y) * scale))};
  }
  bool inside(QPoint p) const { return image.rect().contains(p); }
  QColor colourAt(double x, double y) const {
    const QPoint p = pixel(x, y);
    return inside(p) ? image.pixelColor(p) : QColor(Qt::transparent);
  }
  int alphaAt(double x, double y) const { return colourAt(x, y).alpha(); }

  // Whether any pixel of the box [x0, x1) × [y0, y1) is at least half covered.
  bool inkIn(double x0, double x1, double y0, double y1) const {
    const QPoint topLeft = pixel(x0, y1);
    const QPoint bottomRight = pixel(x1, y0);
    for (int py = std::max(topLeft.y(), 0); py < std::min(bottomRight.y(), image.height()); ++py)
      for (int px = std::max(topLeft.x(), 0); px < std::min(bottomRight.x(), image.width()); ++px)
        if (image.pixelColor(px, py).alpha() >= 128) return true;
    return false;
  }

  // The lowest and highest y (in points) of half-covered pixels between x0 and x1, or NaN without ink.
  std::pair<double, double> inkRows(double x0, double x1) const {
    double low = NAN, high = NAN;
    for (int py = 0; py < image.height(); ++py)
      for (int px = std::max(pixel(x0, 0).x(), 0); px < std::min(pixel(x1, 0).x(), image.width()); ++px)
        if (image.pixelColor(px, py).alpha() >= 128) {
          const double bottom = 22 - (py + 1) / scale;
          const double top = 22 - py / scale;
          if (std::isnan(low) || bottom < low) low = bottom;
          if (std::isnan(high) || top > high) high = top;
        }
    return {low, high};
  }

  // The right edge (in points) of the rightmost half-covered pixel between x0 and x1, or NaN.
  double inkRight(double x0, double x1) const {
    double right = NAN;
    for (int py = 0; py < image.height(); ++py)
      for (int px = std::max(pixel(x0, 0).x(), 0); px < std::min(pixel(x1, 0).x(), image.width()); ++px)
        if (image.pixelColor(px, py).alpha() >= 128 && (std::isnan(right) || (px + 1) / scale > right))
          right = (px + 1) / scale;
    return right;
  }
};
