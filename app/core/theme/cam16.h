#pragma once

#include <array>

#include "app/core/theme/color_utils.h"

namespace hct {

// The CAM16 viewing conditions the HCT colour space is defined in: D65 white, an adapting luminance of
// 200/π × Y(L* 50) / 100, a mid-grey (L* 50) background, an average surround and no discounting.
struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
  std::array<double, 3> rgbD;

  static const ViewingConditions& standard();
};

// The CAM16 matrix from XYZ to cone responses (the sharpened RGB space CAM16 adapts in).
extern const double kCam16RgbFromXyz[3][3];

// CAM16 appearance correlates of an sRGB colour under the standard viewing conditions.
struct Cam16 {
  double hue;     // degrees, 0 ≤ hue < 360
  double chroma;  // C
  double j;       // lightness J

  static Cam16 fromArgb(Argb argb);
};

}  // namespace hct
