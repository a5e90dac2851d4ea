#pragma once

#include <map>

#include "app/core/theme/hct.h"

namespace hct {

// The colours of one hue and chroma at every tone from 0 (black) to 100 (white).
class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  static TonalPalette fromHct(const Hct& colour) { return {colour.hue(), colour.chroma()}; }

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  Argb tone(double tone) const { return solveToArgb(hue_, chroma_, tone); }
  Hct hct(double tone) const { return Hct::from(hue_, chroma_, tone); }

 private:
  double hue_;
  double chroma_;
};

}  // namespace hct
