#pragma once

#include <cmath>

#include <QColor>

// A colour from a 0xAARRGGBB literal, as the palettes are written.
inline QColor argb(unsigned value) { return QColor::fromRgba(value); }

// How far apart two hues are on the colour wheel, in degrees (0 to 180).
inline double hueDistance(double a, double b) { return 180.0 - std::abs(std::abs(a - b) - 180.0); }
