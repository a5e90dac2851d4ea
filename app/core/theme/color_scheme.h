#pragma once

#include <QColor>

enum class Brightness { light, dark };

// The colour roles of a Material Design 3 colour scheme.
struct ColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceDim, surfaceBright;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  QColor onSurfaceVariant, outline, outlineVariant, shadow, scrim;
  QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

  // The dynamic scheme of the "fidelity" variant for `seed` at standard contrast.
  static ColorScheme fromSeed(const QColor& seed, Brightness brightness);

  // Every role blended linearly; the brightness switches at the halfway point.
  static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);

  bool operator==(const ColorScheme&) const = default;
};

// Linear blend of two colours channel by channel, alpha included; t is clamped to 0..1.
QColor lerpColor(const QColor& a, const QColor& b, double t);

// `foreground` drawn with its alpha over the opaque `background`.
QColor alphaBlend(const QColor& foreground, const QColor& background);
