/*
 * Builds a colour scheme from a seed and blends schemes and single colours. `fromSeed` converts
 * the seed to HCT, makes a fidelity scheme of it and reads each role's colour from that, while
 * `lerp` mixes two existing schemes without going back to their seeds. Both walk `kRoles`, which
 * ties a role to the field that holds it. The two free functions at the end work on plain RGB
 * channels and know nothing of roles.
 */
#include "app/core/theme/color_scheme.h"

#include <algorithm>
#include <array>

#include "app/core/theme/dynamic_scheme.h"

namespace {

using hct::Role;

// Every role with its field, so that building and blending walk one list.
constexpr std::array<std::pair<Role, QColor ColorScheme::*>, 46> kRoles = {{
    {Role::primary, &ColorScheme::primary},
    {Role::onPrimary, &ColorScheme::onPrimary},
    {Role::primaryContainer, &ColorScheme::primaryContainer},
    {Role::onPrimaryContainer, &ColorScheme::onPrimaryContainer},
    {Role::primaryFixed, &ColorScheme::primaryFixed},
    {Role::primaryFixedDim, &ColorScheme::primaryFixedDim},
    {Role::onPrimaryFixed, &ColorScheme::onPrimaryFixed},
    {Role::onPrimaryFixedVariant, &ColorScheme::onPrimaryFixedVariant},
    {Role::secondary, &ColorScheme::secondary},
    {Role::onSecondary, &ColorScheme::onSecondary},
    {Role::secondaryContainer, &ColorScheme::secondaryContainer},
    {Role::onSecondaryContainer, &ColorScheme::onSecondaryContainer},
    {Role::secondaryFixed, &ColorScheme::secondaryFixed},
    {Role::secondaryFixedDim, &ColorScheme::secondaryFixedDim},
    {Role::onSecondaryFixed, &ColorScheme::onSecondaryFixed},
    {Role::onSecondaryFixedVariant, &ColorScheme::onSecondaryFixedVariant},
    {Role::tertiary, &ColorScheme::tertiary},
    {Role::onTertiary, &ColorScheme::onTertiary},
    {Role::tertiaryContainer, &ColorScheme::tertiaryContainer},
    {Role::onTertiaryContainer, &ColorScheme::onTertiaryContainer},
    {Role::tertiaryFixed, &ColorScheme::tertiaryFixed},
    {Role::tertiaryFixedDim, &ColorScheme::tertiaryFixedDim},
    {Role::onTertiaryFixed, &ColorScheme::onTertiaryFixed},
    {Role::onTertiaryFixedVariant, &ColorScheme::onTertiaryFixedVariant},
    {Role::error, &ColorScheme::error},
    {Role::onError, &ColorScheme::onError},
    {Role::errorContainer, &ColorScheme::errorContainer},
    {Role::onErrorContainer, &ColorScheme::onErrorContainer},
    {Role::surface, &ColorScheme::surface},
    {Role::onSurface, &ColorScheme::onSurface},
    {Role::surfaceDim, &ColorScheme::surfaceDim},
    {Role::surfaceBright, &ColorScheme::surfaceBright},
    {Role::surfaceContainerLowest, &ColorScheme::surfaceContainerLowest},
    {Role::surfaceContainerLow, &ColorScheme::surfaceContainerLow},
    {Role::surfaceContainer, &ColorScheme::surfaceContainer},
    {Role::surfaceContainerHigh, &ColorScheme::surfaceContainerHigh},
    {Role::surfaceContainerHighest, &ColorScheme::surfaceContainerHighest},
    {Role::onSurfaceVariant, &ColorScheme::onSurfaceVariant},
    {Role::outline, &ColorScheme::outline},
    {Role::outlineVariant, &ColorScheme::outlineVariant},
    {Role::shadow, &ColorScheme::shadow},
    {Role::scrim, &ColorScheme::scrim},
    {Role::inverseSurface, &ColorScheme::inverseSurface},
    {Role::onInverseSurface, &ColorScheme::onInverseSurface},
    {Role::inversePrimary, &ColorScheme::inversePrimary},
    {Role::surfaceTint, &ColorScheme::surfaceTint},
}};

}  // namespace

ColorScheme ColorScheme::fromSeed(const QColor& seed, Brightness brightness) {
  // `rgb()` reports the seed as opaque whatever its alpha, so a translucent seed gives the same
  // scheme as a solid one.
  const auto source = hct::Hct::fromArgb(static_cast<hct::Argb>(seed.rgb()));
  const auto scheme = hct::DynamicScheme::fidelity(source, brightness == Brightness::dark);
  ColorScheme result;
  result.brightness = brightness;
  // A field without a row in `kRoles` would stay an invalid QColor here and in `lerp`. A new role
  // needs the field, the row and a larger array size together: too small a size does not compile,
  // while too large a size leaves null member pointers that this loop would dereference. The
  // colours come out opaque, because `fromRgb` ignores the alpha bits.
  for (const auto& [role, field] : kRoles) result.*field = QColor::fromRgb(hct::roleArgb(role, scheme));
  return result;
}

ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
  ColorScheme result;
  // Brightness has no middle value, so it flips; exactly 0.5 already takes the one from `b`.
  result.brightness = t < 0.5 ? a.brightness : b.brightness;
  for (const auto& [role, field] : kRoles) result.*field = lerpColor(a.*field, b.*field, t);
  return result;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Keeps the result between the two colours when an animation curve overshoots: t = 1.2 gives
  // `b`, t = -0.1 gives `a`.
  t = std::clamp(t, 0.0, 1.0);
  const QColor x = a.toRgb();
  const QColor y = b.toRgb();
  const auto mix = [t](double from, double to) { return from + (to - from) * t; };
  // Alpha is mixed like the other channels and colours are not premultiplied by it: halfway from
  // transparent black to opaque white is a half-transparent mid-grey.
  return QColor::fromRgbF(mix(x.redF(), y.redF()), mix(x.greenF(), y.greenF()), mix(x.blueF(), y.blueF()),
                          mix(x.alphaF(), y.alphaF()));
}

QColor alphaBlend(const QColor& foreground, const QColor& background) {
  const QColor f = foreground.toRgb();
  const QColor b = background.toRgb();
  const double alpha = f.alphaF();
  // A white veil of alpha 0.08 over a channel of 0.1 gives 1 × 0.08 + 0.1 × 0.92 = 0.172. Alpha 0
  // leaves the background's colour, alpha 1 replaces it.
  const auto mix = [alpha](double under, double over) { return over * alpha + under * (1.0 - alpha); };
  // The background's alpha is passed on unmixed, so an opaque background gives an opaque result.
  return QColor::fromRgbF(mix(b.redF(), f.redF()), mix(b.greenF(), f.greenF()), mix(b.blueF(), f.blueF()), b.alphaF());
}
