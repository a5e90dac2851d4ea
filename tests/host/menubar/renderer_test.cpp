/*
 * Compares the pictures and widths MenuBarRenderer produces with positions worked out again here
 * from font metrics. look() builds a MenuBarLook per style, the tests change single fields of it,
 * and the expected values come from advance() and the same point sizes the layout uses. Heights
 * are in points from the bottom of a 22-point bar, so a larger y is further up, and ImageProbe is
 * given the scale so one set of coordinates serves at scale 1 and 2. The font and TextWidths tests
 * come first because the later arithmetic rests on equal digit widths and whole-point text widths.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QPainter>

#include "host/menubar/menu_bar_fonts.h"
#include "host/menubar/menu_bar_renderer.h"
#include "host/menubar/text_widths.h"
#include "tests/host/menubar/image_probe.h"

namespace {

// Rounds up to a whole point, so sums of these widths can be compared with the renderer's by exact
// equality.
double advance(const QString& text, const QFont& font) { return std::ceil(pointMetrics(font).horizontalAdvance(text)); }

// Classic keeps the unit inside the rate text, while the other styles hold number and unit apart
// because each gets its own font.
MenuBarLook look(MenuBarStyle style, const QString& mode, double scale = 1) {
  MenuBarLook l;
  l.style = style;
  l.mode = mode;
  l.scale = scale;
  if (style == MenuBarStyle::classic) {
    l.down = "5.2 MB/s";
    l.up = "120 KB/s";
  } else {
    l.down = "5.2";
    l.downUnit = "MB/s";
    l.up = "120";
    l.upUnit = "KB/s";
  }
  if (style == MenuBarStyle::colour) l.accent = 0xFFFF6D00;
  // Has to come last: the width is worked out from the style, mode and texts set above. A test
  // that changes one of those later keeps this stored width until it calls width() again.
  l.width = MenuBarRenderer::width(l);
  return l;
}

TEST(MenuBarFonts, DigitsShareOneWidth) {
  for (const double size : {8.0, 9.0, 10.5, 11.0, 12.0})
    for (const QFont::Weight weight : {QFont::Medium, QFont::DemiBold}) {
      const QFont font = monospacedDigitFont(size, weight);
      const QFontMetricsF metrics = pointMetrics(font);
      // Compares unrounded advances, so even a fraction of a point between two digits fails. Equal
      // digits are what keep "111" and "888" the same width in the bar.
      for (const char* digits : {"0000", "1111", "4444", "7777"})
        EXPECT_EQ(metrics.horizontalAdvance(digits), metrics.horizontalAdvance("8888"))
            << font.family().toStdString() << " " << size << " " << digits;
    }
}

TEST(TextWidths, MeasuresInWholePointsPerFont) {
  TextWidths widths;
  const QFont large = monospacedDigitFont(12, QFont::DemiBold);
  const QFont small = monospacedDigitFont(8, QFont::Medium);
  EXPECT_EQ(widths.width("999", large), advance("999", large));
  // Same text, other font: a cache keyed on the text alone would answer the first width.
  EXPECT_EQ(widths.width("999", small), advance("999", small));
  EXPECT_LT(widths.width("999", small), widths.width("999", large));
  // Four lookups of two text and font pairs leave two entries, so the repeated lookups added
  // nothing.
  EXPECT_EQ(widths.cached(), 2);
}

TEST(TextWidths, StopsCachingAt256EntriesAndStillMeasures) {
  TextWidths widths;
  const QFont font = monospacedDigitFont(12, QFont::DemiBold);
  for (int i = 0; i < 300; ++i) {
    // The number at the end makes all 300 texts distinct, enough to run past the 256 entries the
    // cache holds. The run of 1 to 40 Ws varies the widths, so an answer taken from another entry
    // would show.
    const QString text = QString(i % 40 + 1, 'W') + QString::number(i);
    ASSERT_EQ(widths.width(text, font), advance(text, font)) << i;
  }
  EXPECT_EQ(widths.cached(), TextWidths::capacity);
  // The loop measured 299 behind 20 Ws (299 % 40 + 1), so this shorter run is a new text. It must
  // be measured correctly with the cache full and must not add an entry.
  EXPECT_EQ(widths.width("WWWWWWWWWW299", font), advance("WWWWWWWWWW299", font));
  EXPECT_EQ(widths.cached(), TextWidths::capacity);
}

TEST(MenuBarWidth, ClassicMeasuresItsSampleAt9PointsForBothDirections) {
  const QFont twoLines = monospacedDigitFont(9, QFont::DemiBold);
  const QFont oneLine = monospacedDigitFont(12, QFont::DemiBold);
  MenuBarLook l = look(MenuBarStyle::classic, "total");
  // With both directions the sample is measured at 9 points; one direction alone gets 12 points.
  // The 2 added points are the same in both.
  EXPECT_EQ(MenuBarRenderer::width(l), advance("↓ 999 MB/s", twoLines) + 2);
  l.bits = true;
  EXPECT_EQ(MenuBarRenderer::width(l), advance("↓ 999 Mbps", twoLines) + 2);
  l.mode = "download";
  EXPECT_EQ(MenuBarRenderer::width(l), advance("↓ 999 Mbps", oneLine) + 2);
  l.down = "999 Mbps";  // the rates never change it
  EXPECT_EQ(MenuBarRenderer::width(l), advance("↓ 999 Mbps", oneLine) + 2);
}

TEST(MenuBarWidth, ColourDependsOnlyOnTheUnit) {
  MenuBarLook l = look(MenuBarStyle::colour, "total");
  const double width = MenuBarRenderer::width(l);
  l.down = "999";
  l.mode = "upload";
  EXPECT_EQ(MenuBarRenderer::width(l), width);
  const QFont unit = monospacedDigitFont(8, QFont::Medium);
  l.bits = true;
  // Only the unit column differs between the two widths, so taking out the old unit and adding the
  // new one gives the expected value without repeating the rest of the layout.
  EXPECT_EQ(MenuBarRenderer::width(l), width - advance("MB/s", unit) + advance("Mbps", unit));
}

TEST(MenuBarWidth, OneLineAddsItsSegmentsWithAGap) {
  const double both = MenuBarRenderer::width(look(MenuBarStyle::oneLine, "total"));
  const double down = MenuBarRenderer::width(look(MenuBarStyle::oneLine, "download"));
  const double up = MenuBarRenderer::width(look(MenuBarStyle::oneLine, "upload"));
  EXPECT_EQ(both, down + up + 6);
  const QFont num = monospacedDigitFont(12, QFont::DemiBold);
  const QFont unit = monospacedDigitFont(11, QFont::Medium);
  // 12.5 is the 10 points from the segment's left edge to the number plus the 2.5 between number
  // and unit. Unlike the other two styles, this one measures the actual number, so the width moves
  // with the rate.
  EXPECT_EQ(down, advance("5.2", num) + 12.5 + advance("MB/s", unit));
  MenuBarLook wider = look(MenuBarStyle::oneLine, "download");
  wider.down = "999";
  EXPECT_GT(MenuBarRenderer::width(wider), down);
}

TEST(MenuBarImage, SizeFollowsWidthAndScale) {
  for (const double scale : {1.0, 1.5, 2.0}) {
    const MenuBarLook l = look(MenuBarStyle::oneLine, "total", scale);
    const QImage image = MenuBarRenderer::image(l);
    // Rounded up so that a fraction of a pixel at the right or top edge is not cut off. At scale
    // 1.5 a width of 61 points needs 91.5 pixels and gets 92, and the height is exactly 33.
    EXPECT_EQ(image.width(), static_cast<int>(std::ceil(scale * l.width))) << scale;
    EXPECT_EQ(image.height(), static_cast<int>(std::ceil(scale * 22))) << scale;
  }
}

// The parameter is the scale, in pixels per point. Probe positions stay in points, so each test
// body runs unchanged at every scale.
class AtScale : public ::testing::TestWithParam<double> {};

TEST_P(AtScale, OneLineDrawsArrowsNumbersAndUnitsWhereTheLayoutPutsThem) {
  const double scale = GetParam();
  const MenuBarLook l = look(MenuBarStyle::oneLine, "total", scale);
  const QImage image = MenuBarRenderer::image(l);
  const ImageProbe probe{image, scale};
  const QFont num = monospacedDigitFont(12, QFont::DemiBold);
  const QFont unit = monospacedDigitFont(11, QFont::Medium);

  // Download arrow at x 0: tip down at y 7, head up to 11.96, shaft 2.64…5.36 up to 15.5.
  EXPECT_GT(probe.alphaAt(4, 14), 200);
  EXPECT_GT(probe.alphaAt(3.5, 10), 200);
  // These three points lie just outside the arrow: left of the shaft, under the tip and over the
  // tail.
  EXPECT_EQ(probe.alphaAt(1, 14), 0);
  EXPECT_EQ(probe.alphaAt(4, 5), 0);
  EXPECT_EQ(probe.alphaAt(4, 17), 0);
  EXPECT_EQ(probe.colourAt(4, 14).rgb() & 0xFFFFFF, 0u) << "template images are drawn in black";

  // Number: from x 10 on the baseline y 7, digits rising above it; nothing between arrow and number.
  const double numberEnd = 10 + advance("5.2", num);
  const auto [low, high] = probe.inkRows(10, numberEnd);
  // Antialiasing may colour the pixel row that the baseline touches, so ink may start one pixel
  // lower: 6 at scale 1, 6.5 at scale 2. The 0.01 absorbs floating-point error.
  EXPECT_GE(low, 7 - 1 / scale - 0.01);
  EXPECT_LE(low, 7.01);
  EXPECT_GT(high, 14);
  EXPECT_LT(high, 18);
  EXPECT_FALSE(probe.inkIn(8.5, 9.5, 0, 22));

  // Unit 2.5 after the number, at 75 % black; then the upload segment 6 further on.
  const double unitX = numberEnd + 2.5;
  EXPECT_TRUE(probe.inkIn(unitX, unitX + advance("MB/s", unit), 7, 15));
  // The upload segment repeats the download layout from this x, so its arrow is probed at the same
  // offsets and its number again starts 10 points in.
  const double up = unitX + advance("MB/s", unit) + 6;
  EXPECT_GT(probe.alphaAt(up + 4, 8.5), 200);     // shaft, from the tail at 7
  EXPECT_GT(probe.alphaAt(up + 3.5, 12.5), 200);  // head, from 10.54 to the tip at 15.5
  EXPECT_EQ(probe.alphaAt(up + 1, 8.5), 0);
  EXPECT_EQ(probe.alphaAt(up + 4, 17), 0);
  EXPECT_EQ(probe.alphaAt(up + 4, 6), 0);
  EXPECT_TRUE(probe.inkIn(up + 10, up + 10 + advance("120", num), 7, 15));
}

TEST_P(AtScale, ColourRowsPutDownloadAboveUploadInTheirColours) {
  const double scale = GetParam();
  for (const bool dark : {false, true}) {
    MenuBarLook l = look(MenuBarStyle::colour, "total", scale);
    l.dark = dark;
    const QImage image = MenuBarRenderer::image(l);
    const ImageProbe probe{image, scale};
    const auto [downColour, upColour] = MenuBarRenderer::colours(l.accent, dark);
    // Allows 2 steps per channel for rounding. Only the first argument's alpha is checked, so the
    // probed colour has to come first; a half-covered edge pixel then fails instead of passing as
    // a near match.
    const auto near = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
             std::abs(a.blue() - b.blue()) <= 2 && a.alpha() == 255;
    };
    // Download row on baseline 12.2: arrow from its tip at 12.2 up to 19.8.
    EXPECT_TRUE(near(probe.colourAt(3.5, 18.2), downColour)) << dark;
    EXPECT_TRUE(near(probe.colourAt(3.5, 14.2), downColour)) << dark;
    // Upload row on baseline 2.4: arrow from its tail at 2.4 up to the tip at 10.
    EXPECT_TRUE(near(probe.colourAt(3.5, 4), upColour)) << dark;
    EXPECT_TRUE(near(probe.colourAt(3.5, 7), upColour)) << dark;
    EXPECT_EQ(probe.alphaAt(3.5, 21.5), 0);

    // Numbers end 2 points before the unit column; the column's width is the sample unit's.
    const double logicalWidth = image.width() / scale;
    const double unitColumn = advance("MB/s", monospacedDigitFont(8, QFont::Medium));
    // Counted from the right edge: 1 point of margin, the unit column, then the 2-point gap. An
    // image 60 points wide with a 20-point unit column would end its numbers at 37.
    const double numberEnd = logicalWidth - 1 - unitColumn - 2;
    // The search stops half a point before the unit column, so the unit's ink is not taken for the
    // number's.
    const double inkRight = probe.inkRight(7.5, numberEnd + 1.5);
    EXPECT_LE(inkRight, numberEnd + 1 / scale + 0.01) << dark;
    // A digit's ink may stop a little short of its advance, so up to 2 points of blank are
    // allowed.
    EXPECT_GE(inkRight, numberEnd - 2) << dark;
    EXPECT_TRUE(probe.inkIn(logicalWidth - 1 - unitColumn, logicalWidth, 12.2, 18)) << "download unit";

    // The numbers' text colour follows the appearance.
    QColor text = Qt::transparent;
    // Looks for the most opaque pixel among the download digits, since edge pixels are only partly
    // covered. Steps of half a pixel make sure no pixel is passed over at either scale.
    for (double x = 8; x < numberEnd; x += 0.5 / scale)
      for (double y = 13; y < 20; y += 0.5 / scale)
        if (probe.alphaAt(x, y) > text.alpha()) text = probe.colourAt(x, y);
    // Without this check a scan that met no ink would leave the transparent start value to be
    // judged as the text colour below.
    EXPECT_GT(text.alpha(), 200) << dark;
    EXPECT_EQ(text.red() > 128, dark) << text.name(QColor::HexArgb).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, AtScale, ::testing::Values(1.0, 2.0));

TEST(MenuBarImage, ColourSingleRowSitsOnBaseline7Point3) {
  MenuBarLook l = look(MenuBarStyle::colour, "download");
  const QImage image = MenuBarRenderer::image(l);
  const ImageProbe probe{image, 1};
  const auto downColour = MenuBarRenderer::colours(l.accent, false).first;
  EXPECT_EQ(probe.colourAt(3.5, 13.5).rgb(), downColour.rgb());  // shaft, up to 14.9
  EXPECT_EQ(probe.colourAt(3.5, 9.5).rgb(), downColour.rgb());   // head, from the tip at 7.3
  EXPECT_EQ(probe.alphaAt(3.5, 6), 0);
  EXPECT_EQ(probe.alphaAt(3.5, 16), 0);
  const double logicalWidth = image.width();
  const double numberEnd = logicalWidth - 1 - advance("MB/s", monospacedDigitFont(8, QFont::Medium)) - 2;
  const auto [low, high] =
      probe.inkRows(numberEnd - advance("5.2", monospacedDigitFont(10.5, QFont::DemiBold)), numberEnd);
  // One pixel under the 7.3 baseline, as the scale here is 1.
  EXPECT_GE(low, 6.3 - 0.01);
  EXPECT_LE(low, 7.3 + 0.01);
  EXPECT_GT(high, 12);
}

TEST(MenuBarImage, ClassicStacksTwoRightAlignedLinesAt9Points) {
  MenuBarLook l = look(MenuBarStyle::classic, "total");
  l.down = "0 KB/s";  // narrower than the sample the width is measured for
  const QImage image = MenuBarRenderer::image(l);
  const ImageProbe probe{image, 1};
  const QFontMetricsF metrics = pointMetrics(monospacedDigitFont(9, QFont::DemiBold));
  const double lineHeight = std::ceil(metrics.ascent() + metrics.descent());
  // The two lines overlap by 1 point and the block is centred in 22. With an ascent of 8.5 and a
  // descent of 2.2 the line height is 11, the block's top is (22 + 22 - 1) / 2 = 21.5, the first
  // baseline 13 and the second 3.
  const double firstBaseline = (22 + 2 * lineHeight - 1) / 2 - metrics.ascent();
  const double secondBaseline = firstBaseline - (lineHeight - 1);
  EXPECT_GE(probe.inkRight(0, l.width), l.width - 2);
  EXPECT_TRUE(probe.inkIn(0, l.width, firstBaseline + 0.5, firstBaseline + 5));
  EXPECT_TRUE(probe.inkIn(0, l.width, secondBaseline + 0.5, secondBaseline + 5));
  EXPECT_FALSE(probe.inkIn(0, l.width / 4, firstBaseline - 2, 22)) << "the short download line is right-aligned";
}

TEST(MenuBarImage, ClassicSingleLineIsCentredAt12Points) {
  const MenuBarLook l = look(MenuBarStyle::classic, "download");
  const QImage image = MenuBarRenderer::image(l);
  const QFontMetricsF metrics = pointMetrics(monospacedDigitFont(12, QFont::DemiBold));
  const double lineHeight = std::ceil(metrics.ascent() + metrics.descent());
  // The line's top is (22 + lineHeight) / 2 and the baseline lies one ascent below it. An ascent
  // of 11.3 and a descent of 2.9 give a line height of 15, a top of 18.5 and a baseline of 7.2.
  const double baseline = (22 + lineHeight) / 2 - metrics.ascent();
  // "5.2 MB/s" sits on the baseline; only the slash reaches a little below it.
  const auto [low, high] = ImageProbe{image, 1}.inkRows(l.width / 2, l.width);
  EXPECT_GE(low, baseline - 3);
  EXPECT_LE(low, baseline + 0.01);
  EXPECT_GT(high, baseline + 7);
}

TEST(MenuBarImage, TintedTemplateTakesTheColourAndKeepsCoverage) {
  const QImage image = MenuBarRenderer::image(look(MenuBarStyle::oneLine, "download"));
  const QImage white = MenuBarRenderer::tinted(image, Qt::white);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor tinted = white.pixelColor(x, y);
      ASSERT_NEAR(tinted.alpha(), image.pixelColor(x, y).alpha(), 1) << x << "," << y;
      // Premultiplied 8-bit colour has few steps at low alpha: at alpha 10 one step of red is
      // about 25 of 255. Faint pixels are therefore checked for coverage only.
      if (tinted.alpha() > 32) {
        ASSERT_GE(tinted.red(), 240) << x << "," << y;
      }
    }
  EXPECT_TRUE(MenuBarRenderer::isTemplate(MenuBarStyle::classic));
  EXPECT_TRUE(MenuBarRenderer::isTemplate(MenuBarStyle::oneLine));
  EXPECT_FALSE(MenuBarRenderer::isTemplate(MenuBarStyle::colour));
}

// Hues are in degrees, the rest runs from 0 to 1. A downHue of -1 marks a grey accent. Upload
// saturation has no field because it is 0.85 in each case.
struct ColourCase {
  std::uint32_t accent;
  bool dark;
  double downHue, downSaturation, downLightness;
  double upHue, upLightness;
};

TEST(MenuBarColours, DownloadKeepsTheAccentHueAndUploadTurnsIt165Degrees) {
  // 0xFF6D00: hue 25.6°, saturation 1, lightness 0.5. Grey has no hue, so upload turns from 0.
  const ColourCase cases[] = {
      {0xFFFF6D00, true, 25.65, 1.0, 0.58, 190.65, 0.6},  {0xFFFF6D00, false, 25.65, 1.0, 0.45, 190.65, 0.4},
      {0x00FF6D00, false, 25.65, 1.0, 0.45, 190.65, 0.4},  // the alpha byte is not read
      {0xFF1E3A8A, true, 224.4, 0.643, 0.58, 29.4, 0.6},   // deep blue, lightened for dark bars
      {0xFF808080, false, -1, 0.0, 0.45, 165, 0.4},
  };
  // The upload hue wraps at 360: 224.4 + 165 = 389.4 becomes 29.4. Lightness follows the
  // appearance and not the accent in these cases: the deep blue starts near 0.33 and the orange at
  // 0.5, yet both reach 0.58 on dark.
  for (const ColourCase& c : cases) {
    const auto [down, up] = MenuBarRenderer::colours(c.accent, c.dark);
    const std::string which = QString::number(c.accent, 16).toStdString() + (c.dark ? " dark" : " light");
    // QColor reports -1 as the hue of a grey, which the multiplication by 360 would turn into
    // -360, so this case is compared unscaled.
    if (c.downHue < 0)
      EXPECT_EQ(down.hslHueF(), -1) << which;
    else
      EXPECT_NEAR(down.hslHueF() * 360, c.downHue, 1) << which;
    EXPECT_NEAR(down.hslSaturationF(), c.downSaturation, 0.01) << which;
    EXPECT_NEAR(down.lightnessF(), c.downLightness, 0.005) << which;
    EXPECT_NEAR(up.hslHueF() * 360, c.upHue, 1) << which;
    EXPECT_NEAR(up.hslSaturationF(), 0.85, 0.01) << which;
    EXPECT_NEAR(up.lightnessF(), c.upLightness, 0.005) << which;
    EXPECT_EQ(down.alpha(), 255);
  }
}

// One picture of the three styles, light and dark, at scale 2, for a person to look at.
TEST(MenuBarImage, SavesAScreenshotOfTheStyles) {
  const std::vector<MenuBarLook> looks = {look(MenuBarStyle::oneLine, "total", 2),
                                          look(MenuBarStyle::classic, "total", 1),
                                          look(MenuBarStyle::colour, "total", 2)};
  QImage sheet(640, 140, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor("#ececec"));
  QPainter p(&sheet);
  p.fillRect(0, 70, 640, 70, QColor("#2b2b2b"));
  for (const bool dark : {false, true}) {
    int x = 10;
    for (MenuBarLook l : looks) {
      // Only the colour style is drawn for an appearance; the templates are tinted afterwards
      // instead.
      l.dark = dark && l.style == MenuBarStyle::colour;
      QImage image = MenuBarRenderer::image(l);
      if (MenuBarRenderer::isTemplate(l.style)) image = MenuBarRenderer::tinted(image, dark ? Qt::white : Qt::black);
      const QImage shown = image.scaledToHeight(44, Qt::SmoothTransformation);
      // Centres a 44-pixel picture in each 70-pixel half: (70 - 44) / 2 = 13, and 70 + 13 = 83.
      p.drawImage(x, dark ? 83 : 13, shown);
      x += shown.width() + 30;
    }
  }
  p.end();
  const QString path = QDir(TAVELIN_SCREENSHOT_DIR).filePath("menu_bar_styles.png");
  ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

}  // namespace
