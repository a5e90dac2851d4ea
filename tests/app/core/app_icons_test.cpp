/*
 * Checks icons by measuring what was painted instead of comparing with stored pictures. `coverage`
 * reduces a pixmap to a pixel count and its most opaque colour, and the tests set bounds on those
 * two. `rendered` turns a widget into a pixmap, so the widget goes through the same measurement as
 * AppIcons::pixmap.
 */
#include "app/core/app_icons.h"

#include <cstdlib>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/core/format.h"

namespace {

// The number of pixels the icon covered and the colour of the most opaque one.
struct Coverage {
  // Faint antialiased edge pixels count too: an alpha above 0 is enough.
  int pixels = 0;
  QColor strongest;
};

Coverage coverage(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  Coverage c;
  // A later pixel replaces the best one only with a strictly higher alpha, so the first of equals
  // wins. If nothing was drawn, `strongest` stays an invalid QColor.
  int bestAlpha = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor color = image.pixelColor(x, y);
      if (color.alpha() == 0) continue;
      ++c.pixels;
      if (color.alpha() > bestAlpha) {
        bestAlpha = color.alpha();
        c.strongest = color;
      }
    }
  }
  return c;
}

// Colours equal up to the rounding of antialiased, premultiplied pixels.
bool sameColour(const QColor& a, const QColor& b) {
  // Alpha is not compared. A channel of 0x80 matches 0x82 but not 0x83.
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// The widget painted alone onto a transparent image.
QPixmap rendered(QWidget& widget) {
  QPixmap image(widget.size());
  image.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground: a filled background would make each pixel of the
  // image count as covered.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

const char* const kIconNames[] = {"pulse",   "gauge",     "bar-chart",    "clock",          "gear",
                                  "wifi",    "broadcast", "network-port", "shield-keyhole", "wifi-off",
                                  "globe",   "arrow-up",  "arrow-down",   "share",          "copy",
                                  "trash",   "close",     "check",        "info",           "warning",
                                  "refresh", "play",      "stop",         "pulse-square",   "pie-chart"};

TEST(AppIcons, EveryIconDrawsInItsColourAtEverySize) {
  for (const char* name : kIconNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(AppIcons::exists(name));
    for (int size : {16, 24, 48}) {
      const Coverage c = coverage(AppIcons::pixmap(name, size, QColor(0x20, 0x80, 0xE0)));
      // At size 16 the count must lie between 17 and 255: more than specks, less than a filled
      // square.
      EXPECT_GT(c.pixels, size) << size;
      EXPECT_LT(c.pixels, size * size) << size;
      EXPECT_TRUE(sameColour(c.strongest, QColor(0x20, 0x80, 0xE0))) << size << " " << c.strongest.name().toStdString();
    }
  }
}

TEST(AppIcons, EveryNetworkKindHasItsIcon) {
  for (const char* type : {"wifi", "mobile", "ethernet", "vpn", "none", "other"}) {
    EXPECT_TRUE(AppIcons::exists(networkIcon(type))) << type;
  }
}

TEST(AppIcons, StrokeWidthThickensTheLines) {
  const int thin = coverage(AppIcons::pixmap("clock", 48, Qt::black, 1.0)).pixels;
  const int thick = coverage(AppIcons::pixmap("clock", 48, Qt::black, 3.0)).pixels;
  // Three times the stroke gives roughly three times the area; asking for twice leaves room for
  // antialiased edges.
  EXPECT_GT(thick, thin * 2);
}

TEST(AppIcons, HighDensityPixmapHasMorePixelsAndTheSameLogicalSize) {
  const QPixmap sharp = AppIcons::pixmap("check", 24, Qt::black, 2.0, 2.0);
  // 24 logical units at a ratio of 2 make 48 device pixels.
  EXPECT_EQ(sharp.width(), 48);
  EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(24, 24));
}

TEST(AppIcons, UnknownOrUnsafeNamesDrawNothing) {
  // The last two are a path leading out of the icon folder and a known name in the wrong case.
  for (const char* name : {"no-such-icon", "", "../fonts/manrope/OFL", "CHECK"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(AppIcons::exists(name));
    EXPECT_EQ(coverage(AppIcons::pixmap(name, 24, Qt::black)).pixels, 0);
  }
}

TEST(AppIcons, WidgetPaintsWithThePaletteTextColourByDefault) {
  AppIcon icon("stop", 24);
  QPalette palette;
  palette.setColor(QPalette::WindowText, QColor(0xAA, 0x11, 0x22));
  icon.setPalette(palette);
  // `rendered` takes its image size from the widget, which has no layout here to size it.
  icon.resize(icon.sizeHint());
  EXPECT_TRUE(sameColour(coverage(rendered(icon)).strongest, QColor(0xAA, 0x11, 0x22)));
  // An explicit colour wins over the palette, which still holds the red set above.
  icon.setColor(Qt::green);
  EXPECT_TRUE(sameColour(coverage(rendered(icon)).strongest, Qt::green));
}

}  // namespace
