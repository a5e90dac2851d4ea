#pragma once

#include <array>
#include <cstdint>

// Conversions between sRGB, linear RGB, CIE XYZ, L*a*b* and L* that the HCT colour space builds on.
// Linear RGB and XYZ components are on a 0..100 scale; colours are 32-bit ARGB integers.
namespace hct {

using Argb = std::uint32_t;

Argb argbFromRgb(int red, int green, int blue);
int redFromArgb(Argb argb);
int greenFromArgb(Argb argb);
int blueFromArgb(Argb argb);

// sRGB channel 0..255 to linear 0..100, and back (rounded and clamped to 0..255).
double linearized(int rgbComponent);
int delinearized(double rgbComponent);

Argb argbFromLinrgb(const std::array<double, 3>& linrgb);
std::array<double, 3> xyzFromArgb(Argb argb);
std::array<double, 3> labFromArgb(Argb argb);

// L* (0..100) from relative luminance Y (0..100), and back.
double lstarFromY(double y);
double yFromLstar(double lstar);
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar);

double sanitizeDegrees(double degrees);
double signum(double value);

}  // namespace hct
