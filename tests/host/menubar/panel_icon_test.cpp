/*
 * Draws the panel icon in three styles, three modes and every size it offers, and judges the
 * pixels. There are no stored reference pictures: the tests count pixels by opacity and colour, or
 * compare two drawings that must be equal or must differ. iconLook() builds the input for nearly
 * all of them, and the small helpers after it decide what counts as ink. Two tests reach outside
 * the process's memory or their own scope: one saves a sheet of icons for the eye, the last
 * changes an environment variable and sets it again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "host/menubar/menu_bar_renderer.h"
#include "host/menubar/panel_icon.h"

namespace {

// The sheet test reserves 2 * 3 * 3 rows and so counts on three styles here and three modes below.
const std::vector<MenuBarStyle> iconStyles{MenuBarStyle::classic, MenuBarStyle::oneLine, MenuBarStyle::colour};
const QStringList iconModes{"total", "download", "upload"};

// A look as the controller makes it: classic carries whole rates, the other styles numbers and units.
MenuBarLook iconLook(MenuBarStyle style, const QString& mode, const QString& down, const QString& downUnit,
                     const QString& up, const QString& upUnit, bool dark = false) {
  MenuBarLook l;
  l.style = style;
  l.mode = mode;
  // Only the download unit is looked at, so both units have to be of one kind: "Mbps" gives true,
  // "MB/s" false.
  l.bits = downUnit.endsWith("bps");
  if (style == MenuBarStyle::classic) {
    // Number and unit are joined by one space, as in "5.2 MB/s", and the unit fields stay empty.
    l.down = down + ' ' + downUnit;
    l.up = up + ' ' + upUnit;
  } else {
    l.down = down;
    l.downUnit = downUnit;
    l.up = up;
    l.upUnit = upUnit;
  }
  // For the other styles the `dark` argument has no effect.
  if (style == MenuBarStyle::colour) {
    l.accent = 0xFFFF6D00;
    l.dark = dark;
  }
  return l;
}

// Leaves out the faintest edges, but the denser part of the halo still counts.
bool inked(QRgb pixel) { return qAlpha(pixel) > 32; }
// Compares red, green and blue exactly and ignores alpha, so callers check opacity themselves.
bool sameColour(QRgb pixel, const QColor& colour) { return (pixel & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF); }

// Within rounding of an edge's blend.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

// Counts rows with at least one inked pixel, however few there are; the inner loop stops at the
// first.
int inkedRows(const QImage& image) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    bool any = false;
    for (int x = 0; x < image.width() && !any; ++x) any = inked(image.pixel(x, y));
    rows += any ? 1 : 0;
  }
  return rows;
}

// How many opaque pixels of rows [top, bottom) have exactly `colour`.
int pixelsOf(const QImage& image, const QColor& colour, int top, int bottom) {
  // Blended edge pixels are passed over, since their colour is a mixture.
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255 && sameColour(image.pixel(x, y), colour)) ++count;
  return count;
}

std::string describe(const MenuBarLook& l, int size) {
  return (rawValue(l.style) + ' ' + l.mode + ' ' + l.down + ' ' + l.downUnit + ' ' + l.up + ' ' + l.upUnit)
             .toStdString() +
         " at " + std::to_string(size);
}

TEST(PanelIcon, EverySizeIsAnArgbSquareAtLeastHalfCoveredByInk) {
  // The smallest rates draw the least ink.
  for (const auto& [down, up] : {std::pair{"0", "0"}, std::pair{"5.2", "120"}})
    for (const MenuBarStyle style : iconStyles)
      for (const QString& mode : iconModes)
        for (const int size : PanelIcon::sizes) {
          const MenuBarLook l = iconLook(style, mode, down, "MB/s", up, "KB/s");
          SCOPED_TRACE(describe(l, size));
          const QImage icon = PanelIcon::image(l, qRgb(0, 0, 0), size);
          EXPECT_EQ(icon.size(), QSize(size, size));
          EXPECT_EQ(icon.format(), QImage::Format_ARGB32);
          // Height is measured here, not area: an icon of 22 pixels needs ink in at least 11 rows.
          EXPECT_GE(2 * inkedRows(icon), size);
        }
}

// Whatever is opaque is the ink; around it only a translucent halo of the opposite lightness, which
// sets the ink off on a panel of the ink's own lightness.
TEST(PanelIcon, TemplateStylesDrawInTheInkWithATranslucentHaloOfTheOppositeLightness) {
  for (const QRgb ink : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0x3D, 0xAE, 0xE9)})
    for (const MenuBarStyle style : {MenuBarStyle::classic, MenuBarStyle::oneLine})
      for (const QString& mode : iconModes)
        for (const int size : PanelIcon::sizes) {
          const MenuBarLook l = iconLook(style, mode, "1.2", "Mbps", "980", "Kbps");
          SCOPED_TRACE(describe(l, size) + " ink " + QColor(ink).name().toStdString());
          const QImage icon = PanelIcon::image(l, ink, size);
          // 0x3DAEE9 has a lightness of (233 + 61) / 2 = 147, so it counts as light and needs a
          // dark halo, as white does.
          const bool darkInk = QColor(ink).lightness() < 128;
          int solid = 0, foreign = 0, halo = 0, wrongHalo = 0;
          for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
              const QColor pixel = QColor::fromRgba(icon.pixel(x, y));
              // Opaque pixels must be ink, and those up to alpha 204 that are not near the ink are
              // taken for halo. Pixels from 205 to 254 are not judged.
              if (pixel.alpha() == 255) {
                ++solid;
                foreign += near(pixel, QColor(ink)) ? 0 : 1;
              } else if (pixel.alpha() > 0 && pixel.alpha() <= 204 && !near(pixel, QColor(ink))) {
                ++halo;
                // Right when "lighter than the ink" agrees with "the ink is dark": white around
                // black gives true and true, black around white false and false.
                wrongHalo += (pixel.lightness() > QColor(ink).lightness()) == darkInk ? 0 : 1;
              }
            }
          // Without a lower bound on solid and halo pixels an empty picture would pass, having
          // nothing wrong in it.
          EXPECT_GT(solid, 0);
          EXPECT_EQ(foreign, 0);
          EXPECT_GT(halo, 0);
          EXPECT_EQ(wrongHalo, 0);
        }
}

TEST(PanelIcon, ColourStyleDrawsEachDirectionInItsColour) {
  for (const bool dark : {false, true})
    for (const int size : PanelIcon::sizes) {
      MenuBarLook l = iconLook(MenuBarStyle::colour, "total", "1.2", "MB/s", "980", "KB/s", dark);
      SCOPED_TRACE(describe(l, size) + (dark ? " dark" : " light"));
      const auto [down, up] = MenuBarRenderer::colours(l.accent, dark);
      const QImage both = PanelIcon::image(l, qRgb(0, 0, 0), size);
      // With both directions shown, download belongs in the upper half and upload in the lower,
      // and neither colour may appear in the other's half.
      EXPECT_GT(pixelsOf(both, down, 0, size / 2), 0);
      EXPECT_EQ(pixelsOf(both, up, 0, size / 2), 0);
      EXPECT_GT(pixelsOf(both, up, size / 2, size), 0);
      EXPECT_EQ(pixelsOf(both, down, size / 2, size), 0);
      // Both rates stay in the look, so it is the mode alone that has to keep the other direction
      // out.
      l.mode = "download";
      const QImage downOnly = PanelIcon::image(l, qRgb(0, 0, 0), size);
      EXPECT_GT(pixelsOf(downOnly, down, 0, size), 0);
      EXPECT_EQ(pixelsOf(downOnly, up, 0, size), 0);
      l.mode = "upload";
      const QImage upOnly = PanelIcon::image(l, qRgb(0, 0, 0), size);
      EXPECT_GT(pixelsOf(upOnly, up, 0, size), 0);
      EXPECT_EQ(pixelsOf(upOnly, down, 0, size), 0);
    }
}

// The colour style on a light panel draws its text in near-black and its arrows in colour, so a
// number too long for its row shows as dark pixels reaching into the arrow's columns. Every size from 22 pixels
// has arrows; the text of smaller ones takes the arrows' colour and is not checked.
TEST(PanelIcon, LongNumbersStayBesideTheArrowsAndInsideTheSquare) {
  int checked = 0;
  for (const auto& [number, unit] : {std::pair{"999", "Mbps"}, std::pair{"999", "MB/s"}, std::pair{"1234", "MB/s"}})
    for (const int size : PanelIcon::sizes) {
      const MenuBarLook l = iconLook(MenuBarStyle::colour, "total", number, unit, number, unit);
      SCOPED_TRACE(describe(l, size));
      const QImage icon = PanelIcon::image(l, qRgb(0, 0, 0), size);
      for (const bool top : {true, false}) {
        // The start values lie outside the picture, so the first match replaces them. Without an
        // arrow arrowRight stays at -1 and is left of any text.
        int arrowRight = -1, textLeft = size, textRight = -1;
        for (int y = top ? 0 : size / 2; y < (top ? size / 2 : size); ++y)
          for (int x = 0; x < size; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (!inked(pixel)) continue;
            const QColor colour = QColor::fromRgba(pixel);
            // Sorted by lightness and saturation: dark and nearly grey is text, strongly coloured
            // is arrow, and what fits neither is ignored.
            if (colour.lightness() < 100 && colour.hsvSaturation() < 60) {  // the near-black text
              textLeft = std::min(textLeft, x);
              textRight = std::max(textRight, x);
            } else if (colour.hsvSaturation() > 100) {  // not the grey of the halo
              arrowRight = std::max(arrowRight, x);
            }
          }
        // No near-black text was found in this half, as happens at the small sizes.
        if (textRight < 0) continue;
        ++checked;
        EXPECT_LT(arrowRight, textLeft) << (top ? "download" : "upload");
        // Text is flush with the right edge: in a 22-pixel icon its last column is 21.
        EXPECT_EQ(textRight, size - 1) << (top ? "download" : "upload");
      }
    }
  // Two halves, three numbers and at least five sizes make 30. This keeps the test from passing
  // because everything was skipped.
  EXPECT_GE(checked, 2 * 3 * 5);
}

// Classic hands over "5.2 MB/s" as one text, oneLine as number and unit. Equal pictures show that
// the text is split correctly and that the style changes nothing else.
TEST(PanelIcon, ClassicReadsItsWholeRatesAsTheSplitStylesDo) {
  for (const QString& mode : iconModes)
    for (const int size : PanelIcon::sizes) {
      const MenuBarLook classic = iconLook(MenuBarStyle::classic, mode, "5.2", "MB/s", "120", "KB/s");
      const MenuBarLook split = iconLook(MenuBarStyle::oneLine, mode, "5.2", "MB/s", "120", "KB/s");
      EXPECT_EQ(PanelIcon::image(classic, qRgb(0, 0, 0), size), PanelIcon::image(split, qRgb(0, 0, 0), size))
          << describe(classic, size);
    }
}

TEST(PanelIcon, BitsAndBytesShowDifferentPrefixes) {
  for (const int size : PanelIcon::sizes) {
    // The parameters are units; the numbers stay at 12 and 0, so only the units can make the
    // pictures differ.
    const auto draw = [&](const QString& down, const QString& up) {
      return PanelIcon::image(iconLook(MenuBarStyle::oneLine, "total", "12", down, "0", up), qRgb(0, 0, 0), size);
    };
    const QImage bits = draw("Mbps", "Kbps");
    const QImage bytes = draw("MB/s", "KB/s");
    // Only the download half is compared, so a difference in the upload row cannot make up for a
    // missing one here.
    EXPECT_NE(bits.copy(0, 0, size, size / 2), bytes.copy(0, 0, size, size / 2)) << size;
  }
}

TEST(PanelIcon, OneDirectionShowsOnlyItsOwnRate) {
  for (const QString mode : {"download", "upload"})
    for (const int size : PanelIcon::sizes) {
      SCOPED_TRACE(mode.toStdString() + " at " + std::to_string(size));
      const bool down = mode == "download";
      // `own` goes to the direction being shown and `other` to the hidden one, whichever of the
      // two that is.
      const auto draw = [&](const QString& own, const QString& other) {
        const MenuBarLook l = down ? iconLook(MenuBarStyle::oneLine, mode, own, "MB/s", other, "KB/s")
                                   : iconLook(MenuBarStyle::oneLine, mode, other, "KB/s", own, "MB/s");
        return PanelIcon::image(l, qRgb(0, 0, 0), size);
      };
      EXPECT_EQ(draw("1.2", "5"), draw("1.2", "999"));
      // Without this check an icon that shows no number at all would pass the line above.
      EXPECT_NE(draw("1.2", "5"), draw("7.7", "5"));
    }
}

// A sheet of every style, mode and size on light and dark panels, enlarged four times without
// smoothing, for a person to look at.
TEST(PanelIcon, SavesASheetOfTheIcons) {
  constexpr int zoom = 4;
  // 64 * 4 + 8 = 264 pixels hold an icon of up to 64 pixels, enlarged, with a margin of 4 on each
  // side.
  constexpr int cell = 64 * zoom + 8;
  const int columns = static_cast<int>(PanelIcon::sizes.size());
  QImage sheet(columns * cell, 2 * 3 * 3 * cell, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor("#808080"));
  QPainter p(&sheet);
  int row = 0;
  for (const bool dark : {false, true})
    for (const MenuBarStyle style : iconStyles)
      for (const QString& mode : iconModes) {
        const MenuBarLook l = iconLook(style, mode, "1.2", "MB/s", "980", "KB/s", dark);
        for (int column = 0; column < columns; ++column) {
          const int size = PanelIcon::sizes[static_cast<std::size_t>(column)];
          QImage shown(size, size, QImage::Format_ARGB32_Premultiplied);
          shown.fill(dark ? QColor("#2b2b2b") : QColor("#ececec"));
          // The icon is laid on the panel colour at its real size, so the halo blends as it would
          // on a panel. The temporary painter ends with this statement, before the picture is
          // read.
          QPainter(&shown).drawImage(0, 0, PanelIcon::image(l, dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0), size));
          // scaled() does not smooth unless asked to, so each pixel becomes a square of four by
          // four.
          p.drawImage(column * cell + 4, row * cell + 4, shown.scaled(size * zoom, size * zoom));
        }
        ++row;
      }
  // The painter has to let go of the sheet before it is saved.
  p.end();
  const QString path = QDir(TAVELIN_SCREENSHOT_DIR).filePath("panel_icons.png");
  ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

// Outside Plasma the palette is Qt's own, so the icon is drawn for the dark panels that show icons.
TEST(PanelIcon, FitsTheInkToPanelsWhoseColourThePaletteDoesNotKnow) {
  struct Case {
    MenuBarStyle style;
    bool followsPanel;
    QRgb ink;
    bool dark;
  };
  const QRgb paletteInk = qRgb(0x20, 0x40, 0x80);
  // Where the palette follows the panel, ink and look stay as they were. Elsewhere the ink turns
  // white, and only the colour style is also switched to dark.
  for (const Case& c : {Case{MenuBarStyle::oneLine, true, paletteInk, false},
                        Case{MenuBarStyle::oneLine, false, qRgb(255, 255, 255), false},
                        Case{MenuBarStyle::colour, true, paletteInk, false},
                        Case{MenuBarStyle::colour, false, qRgb(255, 255, 255), true}}) {
    MenuBarLook look = iconLook(c.style, "total", "1.2", "MB/s", "980", "KB/s");
    QRgb ink = paletteInk;
    PanelIcon::fitToPanel(look, ink, c.followsPanel);
    EXPECT_EQ(ink, c.ink) << rawValue(c.style).toStdString() << c.followsPanel;
    EXPECT_EQ(look.dark, c.dark) << rawValue(c.style).toStdString() << c.followsPanel;
  }
  const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
  // The variable can hold several names separated by colons. An empty one counts as a desktop
  // whose panel the palette does not follow.
  for (const auto& [desktop, follows] :
       {std::pair{"KDE", true}, std::pair{"ubuntu:GNOME", false}, std::pair{"", false}}) {
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    EXPECT_EQ(PanelIcon::paletteFollowsPanel(), follows) << desktop;
  }
  // The environment belongs to the whole process, so tests that run later would otherwise see the
  // last desktop tried here.
  qputenv("XDG_CURRENT_DESKTOP", saved);
}

}  // namespace
