/*
 * Checks the logo painter's lengths, digit paths and placement on a canvas, then the widget that
 * shows the logo. The painter tests need no window: they read static results or paint into a
 * transparent image. The widget test needs the event loop, since it waits for the render count to
 * rise, and that count then tells a reused drawing from a new one.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/elements/app_logo.h"
#include "tests/support/event_loop.h"

namespace {

TEST(AppLogoPainter, LengthsFollowTheSideAt30Pixels) {
  const AppLogoPainter::Metrics m = AppLogoPainter::metrics(30);
  EXPECT_NEAR(m.gaugeStroke, 2.85, 1e-12);
  EXPECT_NEAR(m.digitWidth, 1.38, 1e-12);
  EXPECT_NEAR(m.digitHeight, 2.1, 1e-12);
}

TEST(AppLogoPainter, SevenSegmentLightsTheDigitsSegments) {
  const struct {
    int digit;
    int segments;
    QRectF bounds;  // of a 2 × 4 digit centred at (10, 10)
  } cases[] = {
      {0, 6, {9, 8, 2, 4}}, {1, 2, {11, 8, 0, 4}}, {2, 5, {9, 8, 2, 4}},
      {4, 4, {9, 8, 2, 4}}, {7, 3, {9, 8, 2, 4}},  {8, 7, {9, 8, 2, 4}},
  };
  for (const auto& c : cases) {
    // The counts expect two path elements for each lit segment, so an 8 has 14. The bounds run
    // from 9 to 11 and from 8 to 12; a 1 lights just the right-hand side, hence its zero width at
    // x = 11.
    const QPainterPath path = AppLogoPainter::_sevenSegment(c.digit, QPointF(10, 10), 2, 4);
    EXPECT_EQ(path.elementCount(), 2 * c.segments) << "digit " << c.digit;
    EXPECT_EQ(path.boundingRect(), c.bounds) << "digit " << c.digit;
  }
}

QImage paintLogo(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, which would make the comparisons and alpha checks
  // below random.
  image.fill(Qt::transparent);
  QPainter canvas(&image);
  AppLogoPainter().paint(canvas, size);
  return image;
}

TEST(AppLogoPainter, AWideCanvasIsPaintedWithItsShorterSideFromTheTopLeft) {
  const QImage square = paintLogo({30, 30});
  const QImage wide = paintLogo({60, 30});
  EXPECT_EQ(wide.copy(0, 0, 30, 30), square);
  for (int y = 0; y < 30; ++y)
    for (int x = 30; x < 60; ++x) ASSERT_EQ(qAlpha(wide.pixel(x, y)), 0) << x << "," << y;
}

TEST(AppLogo, DrawsOncePerSizeWithRoundedCorners) {
  QWidget window;
  auto* logo = new AppLogo(64, &window);
  window.show();
  ASSERT_TRUE(runUntil([&] { return logo->renderCount() == 1; }));
  logo->update();
  logo->repaint();
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, which could otherwise fill the cut
  // corner.
  logo->render(&image, {}, {}, QWidget::DrawChildren);
  EXPECT_EQ(logo->renderCount(), 1);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is cut away";
  EXPECT_EQ(qAlpha(image.pixel(32, 2)), 255);

  logo->setSide(44);
  ASSERT_TRUE(runUntil([&] { return logo->renderCount() == 2; }));
  EXPECT_EQ(logo->size(), QSize(44, 44));
}

}  // namespace
