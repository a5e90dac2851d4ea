#pragma once

#include "app/core/theme/hct.h"
#include "app/core/theme/tonal_palette.h"

namespace hct {

// The source colour, brightness and palettes a dynamic colour scheme derives its roles from. Only the
// "fidelity" variant is built: its primary keeps the source's own chroma, so the scheme stays faithful
// to the chosen colour, and its containers sit at the source's tone.
struct DynamicScheme {
  Hct sourceColorHct;
  bool isDark;
  double contrastLevel;  // -1 (reduced) .. 0 (standard) .. 1 (high)
  TonalPalette primaryPalette;
  TonalPalette secondaryPalette;
  TonalPalette tertiaryPalette;
  TonalPalette neutralPalette;
  TonalPalette neutralVariantPalette;
  TonalPalette errorPalette;

  static DynamicScheme fidelity(const Hct& source, bool isDark, double contrastLevel = 0.0);
};

// The roles of a Material dynamic colour scheme.
enum class Role {
  primary,
  onPrimary,
  primaryContainer,
  onPrimaryContainer,
  primaryFixed,
  primaryFixedDim,
  onPrimaryFixed,
  onPrimaryFixedVariant,
  secondary,
  onSecondary,
  secondaryContainer,
  onSecondaryContainer,
  secondaryFixed,
  secondaryFixedDim,
  onSecondaryFixed,
  onSecondaryFixedVariant,
  tertiary,
  onTertiary,
  tertiaryContainer,
  onTertiaryContainer,
  tertiaryFixed,
  tertiaryFixedDim,
  onTertiaryFixed,
  onTertiaryFixedVariant,
  error,
  onError,
  errorContainer,
  onErrorContainer,
  surface,
  onSurface,
  surfaceDim,
  surfaceBright,
  surfaceContainerLowest,
  surfaceContainerLow,
  surfaceContainer,
  surfaceContainerHigh,
  surfaceContainerHighest,
  surfaceVariant,
  onSurfaceVariant,
  outline,
  outlineVariant,
  shadow,
  scrim,
  inverseSurface,
  onInverseSurface,
  inversePrimary,
  surfaceTint,
};

double roleTone(Role role, const DynamicScheme& scheme);
Argb roleArgb(Role role, const DynamicScheme& scheme);

}  // namespace hct
