/*
 * Converts between packed ARGB, linear RGB, XYZ and L*a*b* for the HCT code. Linear RGB and Y run
 * from 0 to 100 here, not 0 to 1, while ARGB channels are 0 to 255. Colours are decoded by
 * linearising each channel and applying the sRGB matrix; the way back ends in `delinearized`,
 * which rounds and clamps to a byte.
 */
#include "app/core/theme/color_utils.h"

#include <algorithm>
#include <cmath>

namespace hct {

namespace {

constexpr std::array<double, 3> kWhitePointD65 = {95.047, 100.0, 108.883};

// sRGB primaries with the D65 white point.
constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};

constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

// The cube root and the straight line meet at `kEpsilon`: there `kKappa` × t is 8, and (8 + 16) /
// 116 equals the cube root 6/29, so the curve has no step.
double labF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

double labInvf(double ft) {
  // Cubing first lets the inverse test the same threshold as `labF`.
  const double ft3 = ft * ft * ft;
  return ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa;
}

}  // namespace

Argb argbFromRgb(int red, int green, int blue) {
  // The mask wraps instead of saturating, so 300 would become 44; values must be within 0–255
  // before they get here.
  return 0xFF000000u | (static_cast<Argb>(red & 0xFF) << 16) | (static_cast<Argb>(green & 0xFF) << 8) |
         static_cast<Argb>(blue & 0xFF);
}

int redFromArgb(Argb argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int greenFromArgb(Argb argb) { return static_cast<int>((argb >> 8) & 0xFF); }
int blueFromArgb(Argb argb) { return static_cast<int>(argb & 0xFF); }

double linearized(int rgbComponent) {
  const double normalized = rgbComponent / 255.0;
  // Near black the sRGB curve is a straight line; the power law applies above it.
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent) {
  const double normalized = rgbComponent / 100.0;
  // Negative input takes the linear branch, so pow does not see it, and the final clamp turns it
  // into 0. Input above 100 ends at 255.
  const double value = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::lround(value * 255.0)), 0, 255);
}

Argb argbFromLinrgb(const std::array<double, 3>& linrgb) {
  return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

std::array<double, 3> xyzFromArgb(Argb argb) {
  const double r = linearized(redFromArgb(argb));
  const double g = linearized(greenFromArgb(argb));
  const double b = linearized(blueFromArgb(argb));
  std::array<double, 3> xyz{};
  for (int i = 0; i < 3; ++i) xyz[i] = kSrgbToXyz[i][0] * r + kSrgbToXyz[i][1] * g + kSrgbToXyz[i][2] * b;
  return xyz;
}

std::array<double, 3> labFromArgb(Argb argb) {
  const auto xyz = xyzFromArgb(argb);
  const double fx = labF(xyz[0] / kWhitePointD65[0]);
  const double fy = labF(xyz[1] / kWhitePointD65[1]);
  const double fz = labF(xyz[2] / kWhitePointD65[2]);
  // A grey has nearly equal fx, fy and fz, which leaves a* and b* near 0.
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromArgb(Argb argb) { return lstarFromY(xyzFromArgb(argb)[1]); }

Argb argbFromLstar(double lstar) {
  // L* 50 gives Y ≈ 18.42, which encodes to 119, so the grey is 0xFF777777.
  const int component = delinearized(yFromLstar(lstar));
  return argbFromRgb(component, component, component);
}

double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees;
}

double signum(double value) { return value < 0 ? -1.0 : value == 0 ? 0.0 : 1.0; }

}  // namespace hct
