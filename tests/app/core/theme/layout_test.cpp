/*
 * Checks how window size and text scale shape the interface, and that the bundled fonts arrive
 * with their licences. The size rules are tested with tables whose rows sit on either side of each
 * threshold, then once through a child widget to show which size counts. The label tests measure
 * text with widthAt and compare fitTextScaler's answer with that width, so both have to measure
 * the same font. The font test works on the static LicenseRegistry, which it empties before and
 * after use.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QWidget>

#include "app/core/theme/fonts.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/license_registry.h"

// Rows bracket the limits: 900x540 is wide, while one pixel less in either direction is not, so a
// tall 899x1000 window still gets the rail. The rail in turn needs a width of 600. Padding follows
// the same three classes.
TEST(LayoutTest, WindowSizeRules) {
  struct Case {
    QSize window;
    bool wide, rail, roomy;
    QMargins padding;
  };
  const Case cases[] = {
      {{1280, 800}, true, false, true, {32, 20, 32, 32}},  {{900, 540}, true, false, true, {32, 20, 32, 32}},
      {{900, 539}, false, true, true, {24, 16, 24, 24}},   {{899, 1000}, false, true, true, {24, 16, 24, 24}},
      {{600, 400}, false, true, true, {24, 16, 24, 24}},   {{599, 900}, false, false, false, {20, 12, 20, 24}},
      {{360, 640}, false, false, false, {20, 12, 20, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
    EXPECT_EQ(isWideLayout(c.window), c.wide);
    EXPECT_EQ(usesNavRail(c.window), c.rail);
    EXPECT_EQ(isRoomyLayout(c.window), c.roomy);
    EXPECT_EQ(pagePadding(c.window), c.padding);
  }
}

// The child is only 100 pixels wide and would count as narrow by itself; the wide result can come
// only from the 950x600 window around it.
TEST(LayoutTest, RulesReadTheSizeOfTheElementsWindow) {
  QWidget window;
  window.resize(950, 600);
  auto* child = new QWidget(&window);
  child->resize(100, 100);
  EXPECT_TRUE(isWideLayout(child));
  EXPECT_FALSE(usesNavRail(child));
  EXPECT_EQ(pagePadding(child), QMargins(32, 20, 32, 32));
}

// The width needed is 560 times the scale, with the scale held between 1 and 3. At 2.5 that is
// 1400, so 1120 is too narrow; at 5.0 it is 560 x 3 = 1680, which just fits.
TEST(LayoutTest, TwoColumnsNeed560TimesTheTextScale) {
  struct Case {
    double width, scale;
    bool fits;
  };
  const Case cases[] = {
      {1120, 1.0, true}, {1120, 2.0, true}, {1120, 2.5, false},
      {560, 1.0, true},  {559, 1.0, false}, {560, 0.8, true},  // a scale below 1 counts as 1
      {559, 0.8, false}, {1680, 5.0, true},                    // above 3 counts as 3
  };
  for (const Case& c : cases) EXPECT_EQ(fitsTwoColumns(c.width, c.scale), c.fits) << c.width << " at " << c.scale;
}

TEST(LayoutTest, UserTextScaleIsTheDesktopFontSizeOverQtsDefault) {
  EXPECT_DOUBLE_EQ(textScaleFromPointSize(9), 1.0);
  EXPECT_DOUBLE_EQ(textScaleFromPointSize(13.5), 1.5);
  EXPECT_DOUBLE_EQ(textScaleFromPointSize(-1), 1.0);  // a desktop font given in pixels
  EXPECT_GT(userTextScale(), 0.0);
}

TEST(LayoutTest, MinTextScalerTakesTheSmallerAndTheFirstOnATie) {
  EXPECT_EQ(minTextScaler(0.8, 1.0), 0.8);
  EXPECT_EQ(minTextScaler(1.0, 0.8), 0.8);
  EXPECT_EQ(minTextScaler(1.0, 1.0), 1.0);
}

namespace {

double widthAt(const QStringList& texts, double pixelSize) {
  QImage device(1, 1, QImage::Format_ARGB32);
  QFont font;
  // QFont::setPixelSize takes whole pixels only, and the shrunken sizes are fractional, so the
  // size is set in points: at 96 dots per inch 14 pixels are 10.5 points.
  font.setPointSizeF(pixelSize * 0.75);
  const QFontMetricsF metrics(font, &device);
  double widest = 0;
  for (const QString& t : texts) widest = std::max(widest, metrics.horizontalAdvance(t));
  return widest;
}

}  // namespace

TEST(LayoutTest, FitTextScalerShrinksOnlyWhatDoesNotFit) {
  const QFont base;
  const QStringList labels = {"Live", "Speed Test", "Usage"};
  TextStyle style;
  style.size = 14;
  const double natural = widthAt(labels, 14);

  // Labels that fit keep the user's scale, whatever it is.
  EXPECT_EQ(fitTextScaler(base, 1.0, labels, style, natural + 10), 1.0);
  EXPECT_EQ(fitTextScaler(base, 1.3, labels, style, natural * 1.5), 1.3);
  // No width to fit into: unchanged.
  EXPECT_EQ(fitTextScaler(base, 1.2, labels, style, 0), 1.2);

  // Twice too wide: a little under half, and the widest label then fits.
  const double half = fitTextScaler(base, 1.0, labels, style, natural / 2);
  EXPECT_LT(half, 0.5);
  EXPECT_GT(half, 0.44);
  // Measuring again at the returned scale proves the fit itself; half a pixel is allowed for
  // rounding in the font metrics.
  EXPECT_LE(widthAt(labels, 14 * half), natural / 2 + 0.5);

  // Without a size in the style, the element's default size counts (14 when it has none).
  TextStyle sizeless;
  const double fromDefault = fitTextScaler(base, 1.0, labels, sizeless, natural / 2);
  EXPECT_NEAR(fromDefault, half, 0.02);
}

TEST(LayoutTest, FitTextScalerNeverEnlargesBeyondTheUsersScale) {
  TextStyle style;
  style.size = 20;
  const QStringList labels = {"Download"};
  const double natural = widthAt(labels, 20);
  for (double scale : {0.9, 1.0, 2.0}) {
    // At 0.6 of the natural width all three scales are too large and have to shrink. At four times
    // that width even scale 2.0 fits and comes back exactly.
    EXPECT_LE(fitTextScaler(QFont(), scale, labels, style, natural * 0.6), scale);
    EXPECT_EQ(fitTextScaler(QFont(), scale, labels, style, natural * 4), scale);
  }
}

TEST(FontsTest, ShippedFamiliesLoadAndTheirLicencesRegister) {
  const QStringList loaded = loadAppFonts();
  EXPECT_TRUE(loaded.contains("Manrope"));
  EXPECT_TRUE(loaded.contains("Outfit"));

  // The registry outlives a single test, so entries left by others would break the count of two
  // below.
  LicenseRegistry::reset();
  registerFontLicenses();
  const QList<LicenseEntry> entries = LicenseRegistry::licenses();
  // This has to be fatal, because the next lines index both entries; their order is the order of
  // registration.
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].packages, QStringList{"Manrope"});
  EXPECT_EQ(entries[1].packages, QStringList{"Outfit"});
  for (const LicenseEntry& entry : entries) {
    EXPECT_TRUE(entry.text.contains("SIL OPEN FONT LICENSE Version 1.1")) << entry.packages.join(",").toStdString();
  }
  EXPECT_TRUE(entries[0].text.contains("Manrope Project Authors"));
  EXPECT_TRUE(entries[1].text.contains("Outfit Project Authors"));
  LicenseRegistry::reset();
}
