/*
 * Checks the path from one accent colour to a finished look. A seed and a brightness become a
 * colour scheme, a brand and component styles, and the results are measured as HCT tones and hues,
 * HSL values or contrast ratios rather than compared with stored pictures. Further tests blend two
 * themes, attach themes to a widget tree and animate from one to the next, which needs the event
 * loop to run. The last one resolves text styles against a base font and a text scale.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QWidget>

#include "app/core/theme/color_scheme.h"
#include "app/core/theme/contrast.h"
#include "app/core/theme/hct.h"
#include "app/core/theme/hsl.h"
#include "app/core/theme/temperature.h"
#include "app/core/theme/theme.h"
#include "app/core/theme/theme_transition.h"
#include "tests/app/core/theme/colour_checks.h"
#include "tests/support/event_loop.h"

namespace {

// QColor::rgb() reports full opacity, so a translucent colour is measured as if it were opaque.
hct::Hct hctOf(const QColor& c) { return hct::Hct::fromArgb(c.rgb()); }
Hsl hslOf(const QColor& c) { return Hsl::fromColor(c); }

const char* name(Brightness b) { return b == Brightness::dark ? "dark" : "light"; }

}  // namespace

// ---- The fidelity colour scheme.

// Fidelity keeps the seed itself as the primary container whenever the seed's tone is usable for a
// container (outside 50..60); the primary sits at tone 40 (light) or 80 (dark) of the seed's hue.
// A seed whose tone lies in 50..60 moves the container to 49 (light) or 60 (dark), and the primary
// keeps 10 tones away from it.
TEST(ColorSchemeTest, FidelityKeyRoles) {
  struct Case {
    unsigned seed;
    Brightness brightness;
    double primaryTone, containerTone;
  };
  const Case cases[] = {
      {0xFFFF6D00, Brightness::light, 40, 63.5},
      {0xFFFF6D00, Brightness::dark, 80, 63.5},
      {0xFF4285F4, Brightness::light, 39, 49},
      {0xFF4285F4, Brightness::dark, 80, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.seed << " " << name(c.brightness));
    const ColorScheme s = ColorScheme::fromSeed(argb(c.seed), c.brightness);
    const hct::Hct seed = hctOf(argb(c.seed));
    EXPECT_NEAR(hctOf(s.primary).tone(), c.primaryTone, 0.5);
    EXPECT_NEAR(hctOf(s.primaryContainer).tone(), c.containerTone, 0.5);
    EXPECT_LT(hueDistance(hctOf(s.primary).hue(), seed.hue()), 2.0);
    EXPECT_LT(hueDistance(hctOf(s.primaryContainer).hue(), seed.hue()), 2.0);
    // Neutral roles: surface 98 / 6, text 10 / 90, outline 50 / 60, all tinted with the seed's hue.
    const bool dark = c.brightness == Brightness::dark;
    EXPECT_NEAR(hctOf(s.surface).tone(), dark ? 6 : 98, 0.5);
    EXPECT_NEAR(hctOf(s.onSurface).tone(), dark ? 90 : 10, 0.5);
    EXPECT_NEAR(hctOf(s.outline).tone(), dark ? 60 : 50, 0.5);
    EXPECT_NEAR(hctOf(s.surfaceContainer).tone(), dark ? 12 : 94, 0.5);
    // The tolerance is wider than for the accents because these colours are almost grey: rounding
    // a channel to 8 bits turns the hue of a low-chroma colour much further.
    EXPECT_LT(hueDistance(hctOf(s.surfaceContainer).hue(), seed.hue()), 8.0);
  }
  // Exact equality, not just a close tone: a seed that is kept must come through without a single
  // channel moving.
  EXPECT_EQ(ColorScheme::fromSeed(argb(0xFFFF6D00), Brightness::light).primaryContainer.rgba(), 0xFFFF6D00u);
  EXPECT_EQ(ColorScheme::fromSeed(argb(0xFFFF6D00), Brightness::dark).primaryContainer.rgba(), 0xFFFF6D00u);
}

// Whatever the seed, text roles read on the roles they are drawn on (WCAG ratio at least 4.5).
TEST(ColorSchemeTest, TextRolesReadOnTheirBackgrounds) {
  const unsigned seeds[] = {0xFFFF6D00, 0xFF4285F4, 0xFF3D5AFE, 0xFFFFB300, 0xFF00C853,
                            0xFF8E24AA, 0xFF9E9D24, 0xFF808080, 0xFF000000, 0xFFFFFFFF};
  for (unsigned seed : seeds) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      SCOPED_TRACE(testing::Message() << std::hex << seed << " " << name(brightness));
      const ColorScheme s = ColorScheme::fromSeed(argb(seed), brightness);
      const std::pair<QColor, QColor> pairs[] = {
          {s.onPrimary, s.primary},
          {s.onPrimaryContainer, s.primaryContainer},
          {s.onSecondary, s.secondary},
          {s.onSecondaryContainer, s.secondaryContainer},
          {s.onTertiary, s.tertiary},
          {s.onTertiaryContainer, s.tertiaryContainer},
          {s.onError, s.error},
          {s.onErrorContainer, s.errorContainer},
          {s.onSurface, s.surface},
          {s.onSurfaceVariant, s.surfaceContainerHighest},
          {s.onInverseSurface, s.inverseSurface},
          {s.onPrimaryFixed, s.primaryFixed},
          {s.onPrimaryFixed, s.primaryFixedDim},
          {s.onTertiaryFixedVariant, s.tertiaryFixedDim},
      };
      // Colours are rounded to 8-bit channels, which can move a ratio slightly, so the bound sits
      // just under 4.5.
      for (const auto& [text, background] : pairs) EXPECT_GE(contrastRatio(text, background), 4.45);
      // Accents stand out from the page, containers stay 10 tones from their accents.
      EXPECT_GE(contrastRatio(s.primary, s.surface), 3.0);
      // The sign is dropped because the container may lie on either side of the primary: lighter
      // for the orange in the light scheme, darker in the dark one. Half a tone is left for
      // rounding.
      EXPECT_GE(std::abs(hctOf(s.primary).tone() - hctOf(s.primaryContainer).tone()), 9.5);
      // A complement can land among the dark yellow-greens that isDisliked reports, such as hue
      // 100, chroma 40 and tone 40, so the container must have been lifted out of that range.
      EXPECT_FALSE(hct::isDisliked(hctOf(s.tertiaryContainer)));
    }
  }
}

// The tertiary role is the seed's complement on the warm–cold scale: a cold blue for the orange.
TEST(ColorSchemeTest, TertiaryIsTheComplement) {
  const ColorScheme s = ColorScheme::fromSeed(argb(0xFFFF6D00), Brightness::light);
  const double hue = hctOf(s.tertiary).hue();
  EXPECT_GT(hue, 180.0);
  EXPECT_LT(hue, 300.0);
}

// ---- The theme.

TEST(ThemeTest, DarkThemeSitsOnNearBlackSurfaces) {
  const Theme t = buildTheme(argb(kDefaultAccent), Brightness::dark);
  const ColorScheme& s = t.colorScheme;
  EXPECT_EQ(s.surface.rgba(), 0xFF000000u);
  EXPECT_EQ(s.surfaceContainerLowest.rgba(), 0xFF000000u);
  EXPECT_EQ(s.surfaceContainerLow.rgba(), 0xFF07070Au);
  EXPECT_EQ(s.surfaceContainer.rgba(), 0xFF0D0D11u);
  EXPECT_EQ(s.surfaceContainerHigh.rgba(), 0xFF141418u);
  EXPECT_EQ(s.surfaceContainerHighest.rgba(), 0xFF1C1C21u);
  EXPECT_EQ(t.pageBackground.rgba(), 0xFF000000u);
  // Plain Qt widgets know only the palette, so its window colour has to match the page or they
  // would stand out as patches.
  EXPECT_EQ(t.palette.color(QPalette::Window), t.pageBackground);
  EXPECT_EQ(t.components.dialog.background.rgba(), 0xFF141418u);
  EXPECT_EQ(t.components.bottomSheet.background.rgba(), 0xFF07070Au);
  EXPECT_EQ(t.components.navigationBar.background.rgba(), 0xFF0D0D11u);
}

TEST(ThemeTest, LightPageBackgroundLeansTowardsWarmPaper) {
  const Theme t = buildTheme(argb(kDefaultAccent), Brightness::light);
  const QColor surface = ColorScheme::fromSeed(argb(kDefaultAccent), Brightness::light).surface;
  const QColor paper = argb(0xFFF6F4F2);
  EXPECT_EQ(t.colorScheme.surface, surface);
  // Pointers to the three getters let one loop body check each channel.
  for (auto channel : {&QColor::redF, &QColor::greenF, &QColor::blueF}) {
    EXPECT_NEAR((t.pageBackground.*channel)(), (surface.*channel)() * 0.4 + (paper.*channel)() * 0.6, 1e-3);
  }
  EXPECT_EQ(t.components.navigationBar.background, QColor(Qt::white));
}

TEST(ThemeTest, TypeUsesManropeWithOutfitForDisplayAndHeadlines) {
  // The copy matters: the table below holds references to these styles, and they would dangle if
  // they pointed into the temporary theme.
  const TextTheme type = buildTheme(argb(kDefaultAccent), Brightness::light).textTheme;
  struct Case {
    const TextStyle& style;
    const char* family;
    int weight;
  };
  // Of the three titles only the large one uses Outfit, with a weight between that of the
  // headlines and the smaller titles.
  const Case cases[] = {
      {type.displayLarge, "Outfit", QFont::Normal}, {type.displayMedium, "Outfit", QFont::Normal},
      {type.displaySmall, "Outfit", QFont::Normal}, {type.headlineLarge, "Outfit", QFont::Bold},
      {type.headlineMedium, "Outfit", QFont::Bold}, {type.headlineSmall, "Outfit", QFont::Bold},
      {type.titleLarge, "Outfit", QFont::DemiBold}, {type.titleMedium, "Manrope", QFont::Medium},
      {type.titleSmall, "Manrope", QFont::Medium},  {type.labelMedium, "Manrope", QFont::Medium},
      {type.bodyMedium, "Manrope", QFont::Normal},  {type.bodySmall, "Manrope", QFont::Normal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.style.family, QString(c.family));
    EXPECT_EQ(c.style.weight, c.weight);
  }
  EXPECT_EQ(type.displayLarge.size, 57.0);
  EXPECT_EQ(type.bodyMedium.size, 14.0);
}

// ---- Brand.

TEST(BrandTest, AccentLightnessIsClampedPerBrightness) {
  struct Case {
    double userLightness;
    Brightness brightness;
    double accentLightness;
  };
  const Case cases[] = {
      {0.5, Brightness::dark, 0.5},   {0.5, Brightness::light, 0.5}, {0.8, Brightness::dark, 0.62},
      {0.8, Brightness::light, 0.52}, {0.2, Brightness::dark, 0.45}, {0.2, Brightness::light, 0.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.userLightness << " " << name(c.brightness));
    const QColor user = Hsl{200, 0.9, c.userLightness, 1}.toColor();
    const Brand b = buildTheme(user, c.brightness).brand;
    EXPECT_NEAR(hslOf(b.accent).lightness, c.accentLightness, 1e-3);
    EXPECT_NEAR(hslOf(b.accent).hue, 200, 0.1);
    EXPECT_EQ(b.download, b.accent);
    // The second tone: +18° with the user's own lightness + 0.08 clamped to 0.5..0.66.
    EXPECT_NEAR(hslOf(b.accentSecond).hue, 218, 0.1);
    // This starts from the user's lightness and not from the clamped accent. For 0.8 in the light
    // theme the accent is 0.52, which would give 0.60, but the expected value is 0.88 cut to 0.66.
    EXPECT_NEAR(hslOf(b.accentSecond).lightness, std::clamp(c.userLightness + 0.08, 0.5, 0.66), 1e-3);
  }
  const Brand orange = buildTheme(argb(kDefaultAccent), Brightness::dark).brand;
  // An accent already within the limits has to survive the trip through HSL unchanged, down to the
  // last bit.
  EXPECT_EQ(orange.accent.rgba(), kDefaultAccent);
}

// Only the hue depends on the seed. Lightness and saturation are fixed for each brightness, so a
// pale or dull accent does not produce a pale or dull upload colour.
TEST(BrandTest, UploadIsAlways165DegreesFromTheAccent) {
  for (unsigned seed : {0xFFFF6D00u, 0xFF3D5AFEu, 0xFF00C853u, 0xFFE91E63u}) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      const Brand b = buildTheme(argb(seed), brightness).brand;
      const Hsl upload = hslOf(b.upload);
      EXPECT_NEAR(hueDistance(upload.hue, hslOf(b.accent).hue), 165, 0.2) << std::hex << seed;
      EXPECT_NEAR(upload.lightness, brightness == Brightness::dark ? 0.6 : 0.45, 1e-3);
      EXPECT_NEAR(upload.saturation, 0.85, 1e-3);
    }
  }
}

TEST(BrandTest, FixedColoursFollowTheBrightness) {
  const Brand dark = buildTheme(argb(kDefaultAccent), Brightness::dark).brand;
  const Brand light = buildTheme(argb(kDefaultAccent), Brightness::light).brand;
  EXPECT_EQ(dark.ping.rgba(), 0xFFB8B9C9u);
  EXPECT_EQ(light.ping.rgba(), 0xFF5E6075u);
  // rgb() leaves the alpha out, which is why the colour and its opacity are checked separately.
  EXPECT_EQ(dark.glass.rgb(), QColor(Qt::white).rgb());
  // The tolerance is finer than 8 bits: an alpha of 11/255 = 0.0431 would already miss 0.045, so
  // the value has to be set as a fraction.
  EXPECT_NEAR(dark.glass.alphaF(), 0.045, 1e-3);
  EXPECT_NEAR(light.glass.alphaF(), 0.75, 1e-3);
  EXPECT_EQ(dark.glassBorder.rgb(), QColor(Qt::white).rgb());
  EXPECT_NEAR(dark.glassBorder.alphaF(), 0.08, 1e-3);
  EXPECT_EQ(light.glassBorder.rgb(), QColor(Qt::black).rgb());
  EXPECT_NEAR(light.glassBorder.alphaF(), 0.06, 1e-3);
}

TEST(BrandTest, FillsCarryTheirText) {
  for (unsigned seed : {0xFFFF6D00u, 0xFF3D5AFEu, 0xFFFFB300u, 0xFF00C853u}) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      SCOPED_TRACE(testing::Message() << std::hex << seed << " " << name(brightness));
      const Theme t = buildTheme(argb(seed), brightness);
      const Brand& b = t.brand;
      // The pairs are computed again from the theme's accent, so the brand must derive its fills
      // from the clamped accent and not from the colour the user picked. The second argument
      // lowers the contrast target to 3.0 for the big fill.
      const FillPair small = fillFor(b.accent);
      const FillPair big = fillFor(b.accent, 3.0);
      EXPECT_EQ(b.fill, small.fill);
      EXPECT_EQ(b.onFill, small.text);
      EXPECT_EQ(b.bigFill, big.fill);
      EXPECT_EQ(b.onBigFill, big.text);
      // The text colour is chosen for the start of the gradient, but the text also runs over its
      // far end, so that end has to reach the same ratio.
      EXPECT_GE(contrastRatio(b.fillEnd, b.onFill), 4.5);
      EXPECT_GE(contrastRatio(b.bigFillEnd, b.onBigFill), 3.0);
      EXPECT_NEAR(hueDistance(hslOf(b.fillEnd).hue, hslOf(b.fill).hue), 14, 0.5);

      // Accent-coloured text reads on cards: the page, or the page under 8 % white in the dark.
      QColor veil(Qt::white);
      veil.setAlphaF(0.08f);
      // In the dark the page is black, and 8 % white lifts each channel to about 20 of 255. Light
      // text has less contrast there than on the bare page, so the card is the harder case.
      const QColor card = brightness == Brightness::dark ? alphaBlend(veil, t.pageBackground) : t.pageBackground;
      EXPECT_GE(contrastRatio(b.accentText, card), 4.5);
      EXPECT_EQ(b.downloadText, b.accentText);
      EXPECT_GE(contrastRatio(b.uploadText, card), 4.5);
    }
  }
}

// Hues wrap in both directions, by more than one turn if needed: 300 + 165 = 465 becomes 105, and
// 10 - 400 = -390 becomes 330.
TEST(BrandTest, ShiftHueWrapsTheHueAndClampsTheRest) {
  const QColor hue300 = Hsl{300, 0.5, 0.5, 1}.toColor();
  EXPECT_NEAR(hslOf(Brand::_shiftHue(hue300, 165, 0.5)).hue, 105, 0.1);
  const QColor hue10 = Hsl{10, 0.5, 0.5, 1}.toColor();
  EXPECT_NEAR(hslOf(Brand::_shiftHue(hue10, -400, 0.5)).hue, 330, 0.1);

  // Lightness 1.7 is cut to 1 and the negative saturation must do no harm. The result is white,
  // which has no saturation left to read back, so only the lightness and the preserved alpha are
  // checked.
  const QColor shifted = Brand::_shiftHue(Hsl{10, 0.5, 0.5, 0.4}.toColor(), 0, 1.7, -0.3);
  EXPECT_NEAR(hslOf(shifted).lightness, 1.0, 1e-3);
  EXPECT_NEAR(shifted.alphaF(), 0.4, 1e-3);
  const QColor kept = Brand::_shiftHue(hue10, 0, -0.5);
  EXPECT_NEAR(hslOf(kept).lightness, 0.0, 1e-3);
  // Without a fourth argument the colour keeps its own saturation; the next line passes one and
  // replaces it.
  EXPECT_NEAR(hslOf(Brand::_shiftHue(hue10, 0, 0.5)).saturation, 0.5, 1e-3);
  EXPECT_NEAR(hslOf(Brand::_shiftHue(hue10, 0, 0.5, 0.9)).saturation, 0.9, 1e-3);
}

// Fills blend continuously, but text colours jump from one theme's to the other's at 0.5, because
// a mix of dark and white text would pass through a grey that is hard to read on either fill.
TEST(BrandTest, LerpBlendsColoursAndSwitchesTextAtHalfway) {
  const Brand a = buildTheme(argb(0xFFFFB300), Brightness::light).brand;  // dark text on the amber fill
  const Brand b = buildTheme(argb(0xFF3D5AFE), Brightness::dark).brand;   // white text on the indigo fill
  // With equal text colours the switch could not be seen, and the checks below would pass without
  // proving anything.
  ASSERT_NE(a.onFill, b.onFill);
  EXPECT_EQ(Brand::lerp(a, b, 0), a);
  EXPECT_EQ(Brand::lerp(a, b, 1), b);

  const Brand mid = Brand::lerp(a, b, 0.5);
  EXPECT_NEAR(mid.accent.redF(), (a.accent.redF() + b.accent.redF()) / 2, 1e-3);
  EXPECT_NEAR(mid.glass.alphaF(), (a.glass.alphaF() + b.glass.alphaF()) / 2, 1e-3);
  EXPECT_EQ(mid.onFill, b.onFill);
  // Just before halfway the first theme's text still applies; at exactly 0.5, above, it is already
  // the second's.
  EXPECT_EQ(Brand::lerp(a, b, 0.49).onFill, a.onFill);
  EXPECT_EQ(Brand::lerp(a, b, 0.49).onBigFill, a.onBigFill);

  // The gradient runs diagonally across the rectangle it is given, from the top left corner to the
  // bottom right.
  const QLinearGradient gradient = a.bigFillGradient(QRectF(0, 0, 100, 50));
  EXPECT_EQ(gradient.start(), QPointF(0, 0));
  EXPECT_EQ(gradient.finalStop(), QPointF(100, 50));
  EXPECT_EQ(gradient.stops().front().second, a.bigFill);
  EXPECT_EQ(gradient.stops().back().second, a.bigFillEnd);
}

// Brand and page colours are blended, and the component styles and the palette have to agree with
// the blended values, or a button would drift away from its own brand colour in the middle of a
// change. Brightness cannot be blended and switches at halfway, like the text colours.
TEST(ThemeTest, LerpMovesTheWholeThemeAndItsDerivedStyles) {
  const Theme light = buildTheme(argb(kDefaultAccent), Brightness::light);
  const Theme dark = buildTheme(argb(0xFF3D5AFE), Brightness::dark);
  const Theme start = Theme::lerp(light, dark, 0);
  EXPECT_EQ(start.brand, light.brand);
  EXPECT_EQ(start.pageBackground, light.pageBackground);
  EXPECT_EQ(start.palette, light.palette);
  EXPECT_EQ(Theme::lerp(light, dark, 1).palette, dark.palette);

  const Theme mid = Theme::lerp(light, dark, 0.5);
  EXPECT_EQ(mid.brightness, Brightness::dark);
  EXPECT_NEAR(mid.pageBackground.redF(), (light.pageBackground.redF() + dark.pageBackground.redF()) / 2, 1e-3);
  EXPECT_EQ(mid.components.filledButton.background, mid.brand.fill);
  EXPECT_EQ(mid.palette.color(QPalette::Window), mid.pageBackground);
}

// A widget reads the theme of its nearest themed ancestor; plain Qt widgets get its palette.
TEST(ThemeTest, WidgetsReadTheThemeOfTheirNearestThemedAncestor) {
  QWidget root;
  auto* page = new QWidget(&root);
  auto* label = new QLabel("Speed", page);
  auto* card = new QWidget(page);
  auto* cardLabel = new QLabel("Share", card);

  // Nothing has been applied to this tree yet, so the lookup finds no themed ancestor and returns
  // the light theme with the default accent.
  const Theme fallback = Theme::of(label);
  EXPECT_EQ(fallback.brand, buildTheme(argb(kDefaultAccent), Brightness::light).brand);

  const Theme dark = buildTheme(argb(0xFF3D5AFE), Brightness::dark);
  applyTheme(&root, dark);
  EXPECT_EQ(Brand::of(label), dark.brand);
  // The label was never themed itself: Qt passes the root's palette and font down to its children.
  EXPECT_EQ(label->palette().color(QPalette::WindowText), dark.colorScheme.onSurface);
  EXPECT_EQ(QFontInfo(label->font()).family(), QString("Manrope"));  // the shipped font, not a fallback

  const Theme cardTheme = buildTheme(argb(kDefaultAccent), Brightness::dark);
  applyTheme(card, cardTheme);
  EXPECT_EQ(Brand::of(cardLabel), cardTheme.brand);
  // Theming the card affects only what is inside it; the label beside it still finds the root's
  // theme.
  EXPECT_EQ(Brand::of(label), dark.brand);

  // Applying again replaces the theme rather than stacking a second one.
  const Theme light = buildTheme(argb(0xFF3D5AFE), Brightness::light);
  applyTheme(&root, light);
  // The page is read here, not the card, because the card's own theme still hides the root's from
  // its children.
  EXPECT_EQ(Theme::of(page).brightness, Brightness::light);
  EXPECT_EQ(page->palette().color(QPalette::Window), light.pageBackground);
}

TEST(ThemeTest, TransitionBlendsToTheNewThemeOver450Ms) {
  QWidget root;
  ThemeTransition transition(&root);
  const Theme light = buildTheme(argb(kDefaultAccent), Brightness::light);
  const Theme dark = buildTheme(argb(0xFF3D5AFE), Brightness::dark);

  transition.animateTo(light);  // the first theme shows at once
  EXPECT_FALSE(transition.isRunning());
  EXPECT_EQ(Brand::of(&root), light.brand);

  QElapsedTimer clock;
  // Started before the animation, so the measured time can only be longer than the animation's
  // own; started afterwards, it could fall short of the duration checked below.
  clock.start();
  transition.animateTo(dark);
  EXPECT_TRUE(transition.isRunning());
  // Read before the event loop has run, so no frame can have been drawn yet.
  EXPECT_EQ(Theme::of(&root).brightness, Brightness::light);  // starts from the old theme

  // The first frames show a blend of the two backgrounds (checked only if the loop was not starved
  // past the whole change).
  ASSERT_TRUE(runUntil([&] { return Theme::of(&root).pageBackground != light.pageBackground; }, 2000));
  // On a slow machine the first change seen might already be the final theme, so the blend is
  // checked only in the first half of the duration.
  if (clock.elapsed() < ThemeTransition::kDurationMs / 2) {
    EXPECT_NE(Theme::of(&root).pageBackground, dark.pageBackground);
  }

  ASSERT_TRUE(runUntil([&] { return !transition.isRunning(); }, 2000));
  // The transition must not finish early either; the timeout above bounds only the other side.
  EXPECT_GE(clock.elapsed(), ThemeTransition::kDurationMs);
  EXPECT_EQ(Brand::of(&root), dark.brand);
  // The end state has to be the exact target in both the stored theme and the widget's palette,
  // with no remainder of the blend.
  EXPECT_EQ(root.palette().color(QPalette::Window), dark.pageBackground);

  transition.animateTo(dark);  // the same theme again: nothing to animate
  EXPECT_FALSE(transition.isRunning());
}

// A style overrides only what it sets; sizes and spacing scale with the text scale.
TEST(ThemeTest, TextStyleMergesOverTheElementsFont) {
  QFont base("Manrope");
  base.setPixelSize(14);
  base.setWeight(QFont::Normal);

  TextStyle bold;
  bold.weight = QFont::Bold;
  // The style sets only a weight, so the base font supplies the family and the size, and the scale
  // applies to that inherited size: 14 x 1.5 = 21.
  const QFont merged = bold.font(base, 1.5);
  EXPECT_EQ(merged.family(), QString("Manrope"));
  EXPECT_EQ(merged.weight(), QFont::Bold);
  EXPECT_EQ(merged.pixelSize(), 21);

  const TextStyle title = appTextTheme().headlineSmall;
  const QFont headline = title.font(base, 2.0);
  EXPECT_EQ(headline.family(), QString("Outfit"));
  // Here the style brings its own size of 24, which replaces the base's 14 before scaling: 24 x 2
  // = 48.
  EXPECT_EQ(headline.pixelSize(), 48);

  // The argument wins wherever it sets a value, here weight and colour; size and family are unset
  // in it and stay the title's.
  const TextStyle combined = title.merge(bold.withColor(Qt::red));
  EXPECT_EQ(combined.size, title.size);
  EXPECT_EQ(combined.family, title.family);
  EXPECT_EQ(combined.weight, QFont::Bold);
  EXPECT_EQ(combined.color, QColor(Qt::red));

  TextStyle spaced;
  spaced.letterSpacing = 1.4;
  // Spacing is scaled like the size, 1.4 x 2 = 2.8. In steps of 1/64 that is stored as 179/64 =
  // 2.797, hence the tolerance.
  EXPECT_NEAR(spaced.font(base, 2.0).letterSpacing(), 2.8, 0.01);  // Qt keeps 1/64 pixel
}
