#pragma once

#include "app/core/theme/color_utils.h"

namespace hct {

// A colour in HCT: CAM16 hue and chroma with CIE L* as tone. Every value is backed by the sRGB colour that
// realises it, so chroma may be lower than asked for when sRGB cannot reach it at that hue and tone.
class Hct {
 public:
  static Hct fromArgb(Argb argb);
  // The sRGB colour nearest to the given hue, chroma and tone: the exact tone and hue, and the asked
  // chroma or the highest that sRGB holds there.
  static Hct from(double hue, double chroma, double tone);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  Argb toArgb() const { return argb_; }

 private:
  double hue_ = 0;
  double chroma_ = 0;
  double tone_ = 0;
  Argb argb_ = 0xFF000000u;
};

// The solver behind `Hct::from`: Newton steps on CAM16 lightness, and when the colour lies outside sRGB,
// a bisection along the edge of the sRGB cube's slice at the wanted luminance.
Argb solveToArgb(double hueDegrees, double chroma, double lstar);

}  // namespace hct
