/*
 * Turns a source colour, a brightness and a contrast level into the tone and ARGB colour of a UI
 * role. spec describes a role by palette, starting tone and contrast rules, and roleTone applies
 * them: toneOfPair for roles tied to a partner, the starting tone alone for roles without a
 * background, toneAgainstBackgrounds for the rest. The last two paths call roleTone again for the
 * background, so the chain of backgrounds must end in a role that has none and must not loop.
 * Nothing is cached: the specs are rebuilt on each call, and the result depends only on the role
 * and the DynamicScheme passed in.
 */
#include "app/core/theme/dynamic_scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/theme/temperature.h"

namespace hct {

namespace {

// ---- Contrast between tones: WCAG ratios computed from L* through relative luminance (0..100).

double ratioOfYs(double y1, double y2) {
  // The 5.0 is WCAG's 0.05 on this 0..100 luminance scale, so white on black gives 105 / 5 = 21.
  // It also keeps the divisor above zero for black.
  const double lighter = std::max(y1, y2);
  const double darker = std::min(y1, y2);
  return (lighter + 5.0) / (darker + 5.0);
}

// Clamping lets callers pass a tone that arithmetic has pushed slightly outside 0..100.
double ratioOfTones(double t1, double t2) {
  return ratioOfYs(yFromLstar(std::clamp(t1, 0.0, 100.0)), yFromLstar(std::clamp(t2, 0.0, 100.0)));
}

// The tone lighter than `tone` that reaches `ratio`, or -1 when none does. The 0.4 margin absorbs the
// rounding of the final colour to 8-bit channels.
double lighterTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double darkY = yFromLstar(tone);
  // Solves (lightY + 5) / (darkY + 5) = ratio for lightY; on black at 4.5 that is 4.5 * 5 - 5 =
  // 17.5.
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04) return -1.0;
  const double value = lstarFromY(lightY) + 0.4;
  // A value above 100 means that even white falls short. Tone 50 has Y of about 18.4, so a ratio
  // of 4.5 would need Y of about 100.4 and the result is -1.
  return value < 0.0 || value > 100.0 ? -1.0 : value;
}

// The mirror of lighterTone: the darker tone that reaches the ratio, or -1, with the 0.4 margin
// taken off instead of added. On white at 4.5, darkY is 105 / 4.5 - 5 = 18.3, which is about tone
// 49.9, so the result is about 49.5.
double darkerTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double lightY = yFromLstar(tone);
  const double darkY = (lightY + 5.0) / ratio - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04) return -1.0;
  const double value = lstarFromY(darkY) - 0.4;
  return value < 0.0 || value > 100.0 ? -1.0 : value;
}

// Falls back to white when lighterTone finds nothing. The result can then miss the ratio, so a
// caller has to measure it again, as foregroundTone does.
double lighterUnsafe(double tone, double ratio) {
  const double safe = lighterTone(tone, ratio);
  return safe < 0.0 ? 100.0 : safe;
}

// The same fallback on the dark side, with black as the last resort; it too can miss the ratio.
double darkerUnsafe(double tone, double ratio) {
  const double safe = darkerTone(tone, ratio);
  return safe < 0.0 ? 0.0 : safe;
}

// People prefer light text on tones up to about 60.
bool tonePrefersLightForeground(double tone) { return std::round(tone) < 60.0; }

// A text tone on `bgTone` that reaches `ratio` as closely as possible, on the side the eye prefers.
double foregroundTone(double bgTone, double ratio) {
  // Both sides are solved and then measured, because either may be a fallback that falls short.
  // For a background of tone 50 at 4.5, the light side is white with a ratio of about 4.48 and the
  // dark side is about tone 1.4, which passes, so the dark tone is returned although tone 50
  // prefers light text.
  const double lighter = lighterUnsafe(bgTone, ratio);
  const double darker = darkerUnsafe(bgTone, ratio);
  const double lighterRatio = ratioOfTones(lighter, bgTone);
  const double darkerRatio = ratioOfTones(darker, bgTone);
  if (tonePrefersLightForeground(bgTone)) {
    const bool negligibleDifference =
        std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    // Light wins if it reaches the ratio, even when dark would contrast more. If both fall short,
    // dark must be better by at least 0.1 to be chosen.
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighter : darker;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// ---- Role definitions.

struct ContrastCurve {
  // The values at contrast levels -1, 0, 0.5 and 1, in that order.
  double low, normal, medium, high;

  // Interpolates linearly between neighbouring values and holds the end values outside -1..1. For
  // kText a level of 0.25 lies halfway between 7 and 11 and gives 9.
  double get(double level) const {
    const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    if (level <= -1.0) return low;
    if (level < 0.0) return lerp(low, normal, level + 1.0);
    if (level < 0.5) return lerp(normal, medium, level / 0.5);
    if (level < 1.0) return lerp(medium, high, (level - 0.5) / 0.5);
    return high;
  }
};

// Tells how roleA sits relative to roleB. With nearer or farther, roleA is the one closer to or
// further from the background's tone; lighter and darker name an absolute side, which toneOfPair
// translates into nearer or farther from the scheme's brightness.
enum class Polarity { nearer, farther, lighter, darker };

// Two roles that must stay at least `delta` apart in tone (a button and its container, say).
struct ToneDeltaPair {
  // The role that polarity speaks about, so swapping roleA and roleB reverses the meaning of the
  // pair.
  Role roleA;
  Role roleB;
  // Measured in tones (L* units), not as a contrast ratio.
  double delta;
  Polarity polarity;
  // Decides what happens when only the farther role lands between 50 and 60: true moves both
  // roles, false moves the farther one alone.
  bool stayTogether;
};

enum class Palette { primary, secondary, tertiary, neutral, neutralVariant, error };

using ToneFn = std::function<double(const DynamicScheme&)>;
using BackgroundFn = Role (*)(const DynamicScheme&);

// The member order is part of the contract: onSpec fills the struct by position, and the
// designated initialisers of the other builders have to follow the declared order.
struct RoleSpec {
  Palette palette = Palette::neutral;
  ToneFn tone;
  bool isBackground = false;
  // Must be set whenever pair is, since toneOfPair calls it unchecked. Null without a pair makes
  // roleTone return the starting tone, and curve is then not read.
  BackgroundFn background = nullptr;
  std::optional<Role> secondBackground = std::nullopt;
  ContrastCurve curve{1, 1, 1, 1};
  std::optional<ToneDeltaPair> pair = std::nullopt;
};

// Picks the surface that is hardest to contrast with: of the surface and surfaceContainer roles,
// surfaceBright is the lightest in dark mode and surfaceDim the darkest in light mode. An accent
// or text that stands out from it on the far side stands out from the others at least as much.
Role highestSurface(const DynamicScheme& s) { return s.isDark ? Role::surfaceBright : Role::surfaceDim; }

// The dark value comes first: darkLight(80, 40) is 80 in dark mode and 40 in light mode. The
// values are captured by copy because the function outlives this call.
ToneFn darkLight(double dark, double light) {
  return [dark, light](const DynamicScheme& s) { return s.isDark ? dark : light; };
}

ToneFn constant(double tone) {
  return [tone](const DynamicScheme&) { return tone; };
}

// For surfaces, which have no background to be measured against: the curve holds tones here rather
// than ratios, so the contrast level moves the surface directly.
ToneFn curved(ContrastCurve dark, ContrastCurve light) {
  return [dark, light](const DynamicScheme& s) { return (s.isDark ? dark : light).get(s.contrastLevel); };
}

// Contrast ratios a role must reach with its background at reduced, standard, medium and high contrast.
constexpr ContrastCurve kText{4.5, 7, 11, 21};
// Medium and high are equal, so accents gain no further contrast requirement above level 0.5.
constexpr ContrastCurve kAccent{3, 4.5, 7, 7};
// Any two tones have a ratio of at least 1, so at level 0 contrast alone leaves a container at its
// starting tone. From there the demand rises to 3 at level 0.5.
constexpr ContrastCurve kContainer{1, 1, 3, 4.5};
constexpr ContrastCurve kVariantText{3, 4.5, 7, 11};

// The secondary container's tone: the tone nearest to the initial one at which the secondary palette
// reaches its full chroma (searching away from the background), so the container keeps the colour.
double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone) {
  // Hct::from reports the chroma a tone can really show, so a palette that already reaches its
  // chroma at the starting tone skips the search and gets that tone back. Otherwise the search
  // walks one tone at a time and returns the last tone it tried.
  double answer = tone;
  Hct closest = Hct::from(hue, chroma, tone);
  if (closest.chroma() < chroma) {
    double chromaPeak = closest.chroma();
    while (closest.chroma() < chroma) {
      answer += byDecreasingTone ? -1.0 : 1.0;
      const Hct potential = Hct::from(hue, chroma, answer);
      // Chroma has started to fall, so the peak is behind and the wanted chroma is out of reach.
      // This is what ends the loop for a chroma that no tone can show; the answer is then one step
      // past the peak.
      if (chromaPeak > potential.chroma()) break;
      // A solved colour has 8-bit channels and may never hit the chroma exactly, so a difference
      // under 0.4 counts as reached.
      if (std::abs(potential.chroma() - chroma) < 0.4) break;
      if (std::abs(potential.chroma() - chroma) < std::abs(closest.chroma() - chroma)) closest = potential;
      chromaPeak = std::max(chromaPeak, potential.chroma());
    }
  }
  return answer;
}

// Declared early because onContainerTone needs it, while its definition needs spec, which in turn
// uses onContainerTone.
double rawTone(Role role, const DynamicScheme& s);

// An accent and its container carry the same ToneDeltaPair, so toneOfPair works out the same two
// tones whichever of them is asked for. The container is the nearer one and the accent stays at
// least 10 tones further from the surface.
RoleSpec accentRole(Palette palette, Role container, Role accent) {
  return {.palette = palette,
          .tone = darkLight(80, 40),
          .isBackground = true,
          .background = highestSurface,
          .curve = kAccent,
          .pair = ToneDeltaPair{container, accent, 10, Polarity::nearer, false}};
}

// The counterpart of accentRole. The pair here must keep the same roles, order, delta and
// polarity, or the two roles would be computed under different rules and could end up too close.
RoleSpec containerRole(Palette palette, ToneFn tone, Role container, Role accent) {
  return {.palette = palette,
          .tone = std::move(tone),
          .isBackground = true,
          .background = highestSurface,
          .curve = kContainer,
          .pair = ToneDeltaPair{container, accent, 10, Polarity::nearer, false}};
}

// The starting tone ignores brightness, so these roles begin alike in light and dark mode. The
// fixed role at 90 and the dim one at 80 already satisfy the delta of 10; stayTogether makes them
// leave the middle tones as a unit.
RoleSpec fixedRole(Palette palette, double tone, Role fixed, Role fixedDim) {
  return {.palette = palette,
          .tone = constant(tone),
          .isBackground = true,
          .background = highestSurface,
          .curve = kContainer,
          .pair = ToneDeltaPair{fixed, fixedDim, 10, Polarity::lighter, true}};
}

// A role without a background to contrast with.
RoleSpec plainRole(Palette palette, ToneFn tone, bool isBackground) {
  // background stays null, so roleTone returns the tone function's value unchanged; the contrast
  // level matters only if that function reads it, as curved does.
  RoleSpec role;
  role.palette = palette;
  role.tone = std::move(tone);
  role.isBackground = isBackground;
  return role;
}

RoleSpec surfaceRole(ToneFn tone) { return plainRole(Palette::neutral, std::move(tone), true); }

// The text tone on a fidelity container: whatever reads at 4.5:1 on the container's own tone.
ToneFn onContainerTone(Role container) {
  // Works from the container's starting tone, not its final one, so the result is itself only a
  // starting tone. toneAgainstBackgrounds checks it later against the tone the container really
  // gets.
  return [container](const DynamicScheme& s) { return foregroundTone(rawTone(container, s), 4.5); };
}

// Background roles of the "on" colours; a captureless function per background keeps RoleSpec plain.
template <Role R>
Role fixedBackground(const DynamicScheme&) {
  return R;
}

// Sets no pair, so these roles go through toneAgainstBackgrounds. A second background is for text
// that may lie on either of two roles.
RoleSpec onSpec(Palette palette, ToneFn tone, BackgroundFn background, ContrastCurve curve = kText,
                std::optional<Role> secondBackground = {}) {
  return {palette, std::move(tone), false, background, secondBackground, curve, {}};
}

// The table of role definitions. When adding a role, give both members of a pair the same pair,
// and choose backgrounds that lead back to a role without one, or roleTone would recurse without
// end.
RoleSpec spec(Role role) {
  using P = Palette;
  using R = Role;
  switch (role) {
    case R::primary:
      return accentRole(P::primary, R::primaryContainer, R::primary);
    case R::onPrimary:
      return onSpec(P::primary, darkLight(20, 100), fixedBackground<R::primary>);
    case R::primaryContainer:
      // The container starts at the source colour's own tone; the pair rule can still shift it. A
      // source of tone 55 in dark mode, for example, yields a container at 60.
      return containerRole(
          P::primary, [](const DynamicScheme& s) { return s.sourceColorHct.tone(); }, R::primaryContainer, R::primary);
    case R::onPrimaryContainer:
      return onSpec(P::primary, onContainerTone(R::primaryContainer), fixedBackground<R::primaryContainer>);
    case R::inversePrimary:
      // The tones are those of primary with dark and light swapped, because inverseSurface is
      // light in dark mode and dark in light mode.
      return onSpec(P::primary, darkLight(40, 80), fixedBackground<R::inverseSurface>, kAccent);
    case R::secondary:
      return accentRole(P::secondary, R::secondaryContainer, R::secondary);
    case R::onSecondary:
      return onSpec(P::secondary, darkLight(20, 100), fixedBackground<R::secondary>);
    case R::secondaryContainer:
      return containerRole(
          P::secondary,
          [](const DynamicScheme& s) {
            // Light mode starts at 90 and searches downwards, dark mode starts at 30 and searches
            // upwards, so both move away from the surfaces.
            return findDesiredChromaByTone(s.secondaryPalette.hue(), s.secondaryPalette.chroma(),
                                           s.isDark ? 30.0 : 90.0, !s.isDark);
          },
          R::secondaryContainer, R::secondary);
    case R::onSecondaryContainer:
      return onSpec(P::secondary, onContainerTone(R::secondaryContainer), fixedBackground<R::secondaryContainer>);
    case R::tertiary:
      return accentRole(P::tertiary, R::tertiaryContainer, R::tertiary);
    case R::onTertiary:
      return onSpec(P::tertiary, darkLight(20, 100), fixedBackground<R::tertiary>);
    case R::tertiaryContainer:
      return containerRole(
          P::tertiary,
          [](const DynamicScheme& s) { return fixIfDisliked(s.tertiaryPalette.hct(s.sourceColorHct.tone())).tone(); },
          R::tertiaryContainer, R::tertiary);
    case R::onTertiaryContainer:
      return onSpec(P::tertiary, onContainerTone(R::tertiaryContainer), fixedBackground<R::tertiaryContainer>);
    case R::error:
      return accentRole(P::error, R::errorContainer, R::error);
    case R::onError:
      return onSpec(P::error, darkLight(20, 100), fixedBackground<R::error>);
    case R::errorContainer:
      return containerRole(P::error, darkLight(30, 90), R::errorContainer, R::error);
    case R::onErrorContainer:
      return onSpec(P::error, darkLight(90, 10), fixedBackground<R::errorContainer>);
    case R::primaryFixed:
      return fixedRole(P::primary, 90, R::primaryFixed, R::primaryFixedDim);
    case R::primaryFixedDim:
      return fixedRole(P::primary, 80, R::primaryFixed, R::primaryFixedDim);
    case R::onPrimaryFixed:
      // The dim role is the main background and the fixed role the second one, so the text is
      // checked against both.
      return onSpec(P::primary, constant(10), fixedBackground<R::primaryFixedDim>, kText, R::primaryFixed);
    case R::onPrimaryFixedVariant:
      return onSpec(P::primary, constant(30), fixedBackground<R::primaryFixedDim>, kVariantText, R::primaryFixed);
    case R::secondaryFixed:
      return fixedRole(P::secondary, 90, R::secondaryFixed, R::secondaryFixedDim);
    case R::secondaryFixedDim:
      return fixedRole(P::secondary, 80, R::secondaryFixed, R::secondaryFixedDim);
    case R::onSecondaryFixed:
      return onSpec(P::secondary, constant(10), fixedBackground<R::secondaryFixedDim>, kText, R::secondaryFixed);
    case R::onSecondaryFixedVariant:
      return onSpec(P::secondary, constant(30), fixedBackground<R::secondaryFixedDim>, kVariantText, R::secondaryFixed);
    case R::tertiaryFixed:
      return fixedRole(P::tertiary, 90, R::tertiaryFixed, R::tertiaryFixedDim);
    case R::tertiaryFixedDim:
      return fixedRole(P::tertiary, 80, R::tertiaryFixed, R::tertiaryFixedDim);
    case R::onTertiaryFixed:
      return onSpec(P::tertiary, constant(10), fixedBackground<R::tertiaryFixedDim>, kText, R::tertiaryFixed);
    case R::onTertiaryFixedVariant:
      return onSpec(P::tertiary, constant(30), fixedBackground<R::tertiaryFixedDim>, kVariantText, R::tertiaryFixed);
    case R::surface:
      return surfaceRole(darkLight(6, 98));
    case R::surfaceDim:
      // In light mode this surface darkens from 87 at level 0 to 75 at level 1. highestSurface
      // returns it there, so a change to these numbers also shifts the accents, containers and
      // texts measured against it.
      return surfaceRole(curved({6, 6, 6, 6}, {87, 87, 80, 75}));
    case R::surfaceBright:
      return surfaceRole(curved({24, 24, 29, 34}, {98, 98, 98, 98}));
    case R::surfaceContainerLowest:
      return surfaceRole(curved({4, 4, 2, 0}, {100, 100, 100, 100}));
    case R::surfaceContainerLow:
      return surfaceRole(curved({10, 10, 11, 12}, {96, 96, 96, 95}));
    case R::surfaceContainer:
      return surfaceRole(curved({12, 12, 16, 20}, {94, 94, 92, 90}));
    case R::surfaceContainerHigh:
      return surfaceRole(curved({17, 17, 21, 25}, {92, 92, 88, 85}));
    case R::surfaceContainerHighest:
      return surfaceRole(curved({22, 22, 26, 30}, {90, 90, 84, 80}));
    case R::onSurface:
      return onSpec(P::neutral, darkLight(90, 10), highestSurface);
    case R::surfaceVariant:
      return plainRole(P::neutralVariant, darkLight(30, 90), true);
    case R::onSurfaceVariant:
      return onSpec(P::neutralVariant, darkLight(80, 30), highestSurface, kVariantText);
    case R::outline:
      // A line needs less contrast than text: 3:1 at level 0, where kText asks for 7:1.
      return onSpec(P::neutralVariant, darkLight(60, 50), highestSurface, {1.5, 3, 4.5, 7});
    case R::outlineVariant:
      return onSpec(P::neutralVariant, darkLight(30, 80), highestSurface, {1, 1, 3, 4.5});
    case R::shadow:
    case R::scrim:
      return plainRole(P::neutral, constant(0), false);
    case R::inverseSurface:
      return plainRole(P::neutral, darkLight(90, 20), false);
    case R::onInverseSurface:
      return onSpec(P::neutral, darkLight(20, 95), fixedBackground<R::inverseSurface>);
    case R::surfaceTint:
      return plainRole(P::primary, darkLight(80, 40), true);
  }
  // Only a value outside the enumerators gets here, as the switch covers them all. Without a
  // default label, compilers can warn when a new role is missing.
  return plainRole(P::neutral, constant(0), false);
}

// The reference points into the scheme, which must outlive its use.
const TonalPalette& paletteOf(Palette palette, const DynamicScheme& s) {
  switch (palette) {
    case Palette::primary:
      return s.primaryPalette;
    case Palette::secondary:
      return s.secondaryPalette;
    case Palette::tertiary:
      return s.tertiaryPalette;
    case Palette::neutral:
      return s.neutralPalette;
    case Palette::neutralVariant:
      return s.neutralVariantPalette;
    case Palette::error:
      return s.errorPalette;
  }
  return s.neutralPalette;
}

double rawTone(Role role, const DynamicScheme& s) { return spec(role).tone(s); }

// The tone of one role of a pair: both reach their contrast with the background and stay `delta` apart.
// Tones between 50 and 60 carry neither light nor dark text well, so the pair skips them.
double toneOfPair(Role role, const RoleSpec& self, const ToneDeltaPair& pair, const DynamicScheme& s) {
  const double bgTone = roleTone(self.background(s), s);
  // Surfaces are light in light mode, so the lighter role is the nearer one there and the farther
  // one in dark mode. For the fixed roles that makes primaryFixed nearer in light mode and
  // primaryFixedDim nearer in dark mode.
  const bool aIsNearer = pair.polarity == Polarity::nearer || (pair.polarity == Polarity::lighter && !s.isDark) ||
                         (pair.polarity == Polarity::darker && s.isDark);
  const Role nearer = aIsNearer ? pair.roleA : pair.roleB;
  const Role farther = aIsNearer ? pair.roleB : pair.roleA;
  const RoleSpec nearerSpec = spec(nearer);
  const RoleSpec fartherSpec = spec(farther);
  // The direction away from the background: up in dark mode, down in light mode. Multiplying a
  // tone difference by it makes the gap positive in both modes.
  const double expansionDir = s.isDark ? 1.0 : -1.0;
  const double delta = pair.delta;

  const double nContrast = nearerSpec.curve.get(s.contrastLevel);
  const double fContrast = fartherSpec.curve.get(s.contrastLevel);
  const double nInitial = nearerSpec.tone(s);
  const double fInitial = fartherSpec.tone(s);
  // The starting tone is kept when it already reaches its ratio, so the scheme's design tones
  // change only when they have to.
  double nTone = ratioOfTones(bgTone, nInitial) >= nContrast ? nInitial : foregroundTone(bgTone, nContrast);
  double fTone = ratioOfTones(bgTone, fInitial) >= fContrast ? fInitial : foregroundTone(bgTone, fContrast);
  // Below level 0 a starting tone may contrast more than the lowered ratio asks for, and the check
  // above would keep it. Recomputing both tones is what actually lowers the contrast.
  if (s.contrastLevel < 0.0) {
    nTone = foregroundTone(bgTone, nContrast);
    fTone = foregroundTone(bgTone, fContrast);
  }

  // The farther role gives way first. In light mode a container at 45 and an accent at 40 are only
  // 5 apart, so with a delta of 10 the accent moves to 35.
  if ((fTone - nTone) * expansionDir < delta) {
    fTone = std::clamp(nTone + delta * expansionDir, 0.0, 100.0);
    // The clamp has cut the move short, so the nearer role backs off instead. In dark mode a
    // container at 95 pushes the accent to 100, and the container then drops to 90.
    if ((fTone - nTone) * expansionDir < delta) nTone = std::clamp(fTone - delta * expansionDir, 0.0, 100.0);
  }

  const auto skipMidTones = [&] {
    // Places the nearer role just outside the band, away from the background, and moves the
    // farther one only as far as delta needs. With a delta of 10, dark mode gives 60 and at least
    // 70, light mode 49 and at most 39.
    if (expansionDir > 0) {
      nTone = 60.0;
      fTone = std::max(fTone, nTone + delta * expansionDir);
    } else {
      nTone = 49.0;
      fTone = std::min(fTone, nTone + delta * expansionDir);
    }
  };
  if (50.0 <= nTone && nTone < 60.0) {
    skipMidTones();
  } else if (50.0 <= fTone && fTone < 60.0) {
    if (pair.stayTogether) {
      skipMidTones();
    } else {
      // Moving the farther role outwards only widens the gap, so delta still holds without
      // touching the nearer role.
      fTone = expansionDir > 0 ? 60.0 : 49.0;
    }
  }
  return role == nearer ? nTone : fTone;
}

double toneAgainstBackgrounds(const RoleSpec& self, const DynamicScheme& s) {
  double answer = self.tone(s);
  const double bgTone = roleTone(self.background(s), s);
  const double desiredRatio = self.curve.get(s.contrastLevel);
  // A tone that already reaches the ratio stays. White on a primary of tone 40 gives about 6.5
  // where 7 is wanted, so foregroundTone is asked, and it returns white again as the best
  // available. Below level 0 the tone is recomputed even if it passes, to bring the contrast down.
  if (ratioOfTones(bgTone, answer) < desiredRatio || s.contrastLevel < 0.0) {
    answer = foregroundTone(bgTone, desiredRatio);
  }
  if (self.isBackground && 50.0 <= answer && answer < 60.0) {
    answer = ratioOfTones(49.0, bgTone) >= desiredRatio ? 49.0 : 60.0;
  }
  if (!self.secondBackground) return answer;

  // Text on two backgrounds (the fixed and fixed-dim roles) must read on both.
  const double bgTone2 = roleTone(*self.secondBackground, s);
  const double upper = std::max(bgTone, bgTone2);
  const double lower = std::min(bgTone, bgTone2);
  if (ratioOfTones(upper, answer) >= desiredRatio && ratioOfTones(lower, answer) >= desiredRatio) return answer;
  // A tone lighter than the lighter background, or darker than the darker one, keeps at least the
  // same ratio to the other background, so one calculation a side is enough.
  const double lightOption = lighterTone(upper, desiredRatio);
  const double darkOption = darkerTone(lower, desiredRatio);
  std::vector<double> available;
  if (lightOption != -1.0) available.push_back(lightOption);
  if (darkOption != -1.0) available.push_back(darkOption);
  // One background that prefers light text decides for light, with white as the fallback even if a
  // dark option exists.
  if (tonePrefersLightForeground(bgTone) || tonePrefersLightForeground(bgTone2)) {
    return lightOption < 0.0 ? 100.0 : lightOption;
  }
  // Both backgrounds are light here. A sole option is taken whichever side it is on, dark wins
  // when both exist, and black is the fallback when neither does. Backgrounds 80 and 90 at a ratio
  // of 11 leave only a dark option, near tone 5.
  if (available.size() == 1) return available.front();
  return darkOption < 0.0 ? 0.0 : darkOption;
}

}  // namespace

// The values follow the member order of DynamicScheme. The secondary chroma is the larger of
// chroma - 32 and half the chroma, which meet at 64: a chroma of 100 gives 68, one of 40 gives 20.
// The neutrals keep a trace of the source's hue, with 6 and 10 for a chroma of 48, while the error
// palette does not depend on the source.
DynamicScheme DynamicScheme::fidelity(const Hct& source, bool isDark, double contrastLevel) {
  const double hue = source.hue();
  const double chroma = source.chroma();
  return DynamicScheme{
      source,
      isDark,
      contrastLevel,
      TonalPalette(hue, chroma),
      TonalPalette(hue, std::max(chroma - 32.0, chroma * 0.5)),
      TonalPalette::fromHct(fixIfDisliked(complementOf(source))),
      TonalPalette(hue, chroma / 8.0),
      TonalPalette(hue, chroma / 8.0 + 4.0),
      TonalPalette(25.0, 84.0),
  };
}

// The pair is tested first because paired roles also have a background, and the plain background
// path would ignore the distance to the partner.
double roleTone(Role role, const DynamicScheme& s) {
  const RoleSpec self = spec(role);
  if (self.pair) return toneOfPair(role, self, *self.pair, s);
  if (!self.background) return self.tone(s);
  return toneAgainstBackgrounds(self, s);
}

// Contrast adjustments change only the tone; the palette stays the one named in the role's spec.
Argb roleArgb(Role role, const DynamicScheme& s) {
  const TonalPalette& palette = paletteOf(spec(role).palette, s);
  return palette.tone(roleTone(role, s));
}

}  // namespace hct
