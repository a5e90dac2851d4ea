/*
 * Computes the CAM16 hue, chroma and lightness of an sRGB colour. The viewing conditions are
 * worked out once, on first use, and then shared by each conversion. A colour goes from XYZ to
 * cone responses, is adapted to the white point and compressed, and is then combined into opponent
 * signals from which the three correlates follow.
 */
#include "app/core/theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hct {

const double kCam16RgbFromXyz[3][3] = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};

namespace {

// Derives the constants that depend only on the surroundings. The white point runs through the
// same adaptation and compression as a colour does in `fromArgb`, so both must change together;
// `aw` is its response, the reference for J.
ViewingConditions makeStandard() {
  const std::array<double, 3> white = {95.047, 100.0, 108.883};
  const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0;
  const double backgroundLstar = 50.0;
  const double f = 1.0;  // average surround
  const double c = 0.69;

  std::array<double, 3> rgbW{};
  for (int i = 0; i < 3; ++i) {
    rgbW[i] = white[0] * kCam16RgbFromXyz[i][0] + white[1] * kCam16RgbFromXyz[i][1] + white[2] * kCam16RgbFromXyz[i][2];
  }
  double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
  d = std::clamp(d, 0.0, 1.0);

  ViewingConditions vc{};
  vc.c = c;
  vc.nc = f;
  // Partial adaptation: with d = 1 the white's cone responses would all scale to 100, with d = 0
  // they would stay as they are. Here d is about 0.85.
  for (int i = 0; i < 3; ++i) vc.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;

  const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
  const double k4 = k * k * k * k;
  const double k4F = 1.0 - k4;
  vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
  vc.fLRoot = std::pow(vc.fl, 0.25);
  vc.n = yFromLstar(backgroundLstar) / white[1];
  vc.z = 1.48 + std::sqrt(vc.n);
  vc.nbb = 0.725 / std::pow(vc.n, 0.2);
  vc.ncb = vc.nbb;

  std::array<double, 3> rgbA{};
  for (int i = 0; i < 3; ++i) {
    const double factor = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
    rgbA[i] = 400.0 * factor / (factor + 27.13);
  }
  vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
  return vc;
}

}  // namespace

const ViewingConditions& ViewingConditions::standard() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const ViewingConditions vc = makeStandard();
  return vc;
}

Cam16 Cam16::fromArgb(Argb argb) {
  const ViewingConditions& vc = ViewingConditions::standard();
  const auto xyz = xyzFromArgb(argb);

  std::array<double, 3> adapted{};
  for (int i = 0; i < 3; ++i) {
    const double cone =
        kCam16RgbFromXyz[i][0] * xyz[0] + kCam16RgbFromXyz[i][1] * xyz[1] + kCam16RgbFromXyz[i][2] * xyz[2];
    const double discounted = vc.rgbD[i] * cone;
    const double factor = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
    // The power is taken of the magnitude and the sign put back afterwards, since pow of a
    // negative base with a fractional exponent is NaN.
    adapted[i] = signum(discounted) * 400.0 * factor / (factor + 27.13);
  }
  const auto [rA, gA, bA] = adapted;

  const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

  // atan2 yields -180 to 180 degrees; -90 becomes 270.
  const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
  const double ac = p2 * vc.nbb;
  // White has `ac` equal to `aw` up to rounding, so J is about 100; black has `ac` = 0, so J is 0.
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);

  const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
  const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
  // The 0.305 keeps the divisor above zero for black, where `u`, `a` and `b` are all 0 and the
  // chroma therefore comes out as 0.
  const double t = p1 * std::hypot(a, b) / (u + 0.305);
  const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
  const double chroma = alpha * std::sqrt(j / 100.0);
  return {hue, chroma, j};
}

}  // namespace hct
