#pragma once

#include "app/core/theme/hct.h"

namespace hct {

// The colour opposite the given one on the warm–cold scale, at the same chroma and tone: the hue whose
// relative temperature, between the coldest and the warmest hue reachable there, mirrors the input's.
Hct complementOf(const Hct& input);

// Dark yellow-greens read as bile or mould to most people; such a colour is lifted to tone 70.
bool isDisliked(const Hct& colour);
Hct fixIfDisliked(const Hct& colour);

}  // namespace hct
