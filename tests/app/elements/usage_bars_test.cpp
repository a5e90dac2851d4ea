/*
 * Checks the geometry of two bar drawings without a widget: each test gives an element its values
 * and a size, and reads back the rectangles, colours and line positions. LevelBars lights part of
 * a fixed row of 30, while UsageBars scales its pairs to the height it is given. One test also
 * paints into an image, to find the slanted stroke over a cut-off bar.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/elements/level_bars.h"
#include "app/elements/usage_bars.h"
#include "tests/support/byte_units.h"

namespace {

const QColor kStart(255, 0, 0);
const QColor kEnd(0, 0, 255);
const QColor kUnlit(0, 255, 0);

TEST(LevelBars, LightsRoundedFractionOfThirtyBarsAndAtLeastOneAboveZero) {
  const struct {
    double fraction;
    int lit;
  } cases[] = {{0, 0}, {-1, 0}, {0.001, 1}, {0.01, 1}, {0.5, 15}, {1, 30}, {3, 30}};
  // 0.001 × 30 rounds to 0 and is raised to 1, 0.5 gives 15, and fractions outside 0 to 1 are held
  // at 0 or 30 bars.
  for (const auto& c : cases) {
    const QList<LevelBars::Bar> bars = LevelBars({c.fraction, kStart, kEnd, kUnlit}).bars(QSizeF(416, 40));
    ASSERT_EQ(bars.size(), 30);
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(bars[i].lit, i < c.lit) << "fraction " << c.fraction << ", bar " << i;
      if (!bars[i].lit) {
        EXPECT_EQ(bars[i].colour, kUnlit);
      }
    }
  }
}

TEST(LevelBars, BarsRiseFromTheBottomEdgeInBlendedColours) {
  const QList<LevelBars::Bar> bars = LevelBars({1, kStart, kEnd, kUnlit}).bars(QSizeF(416, 40));
  // (416 − 116) ÷ 30 = 10 wide, 4 apart.
  EXPECT_DOUBLE_EQ(bars[1].rect.left(), 14);
  EXPECT_DOUBLE_EQ(bars[0].rect.width(), 10);
  EXPECT_DOUBLE_EQ(bars[0].rect.height(), 40 * 0.28);
  EXPECT_DOUBLE_EQ(bars[29].rect.height(), 40);
  for (const LevelBars::Bar& bar : bars) EXPECT_DOUBLE_EQ(bar.rect.bottom(), 40);
  EXPECT_EQ(bars[0].colour, kStart);
  EXPECT_EQ(bars[29].colour, kEnd);
}

UsageBars usageBars(std::vector<UsageBars::Pair> pairs, std::optional<double> average = std::nullopt) {
  return UsageBars({std::move(pairs), kStart, kEnd, kUnlit, average});
}

TEST(UsageBars, GapsNarrowAsTheBarsGetMany) {
  const struct {
    std::size_t n;
    double gap;
  } cases[] = {{7, 6}, {20, 6}, {21, 3}, {40, 3}, {41, 1.5}, {365, 1.5}};
  for (const auto& c : cases) {
    const QList<UsageBars::Shape> shapes = usageBars(std::vector<UsageBars::Pair>(c.n, {kMB, kMB})).shapes({800, 100});
    ASSERT_EQ(shapes.size(), qsizetype(c.n));
    // With 41 bars the 40 gaps take 60, leaving 740 ÷ 41, about 18, for each bar. With 365 the
    // gaps take 546 and each share of the remaining 254 would be 0.7, so the minimum width of 1
    // applies.
    const double width = std::max(1.0, (800 - c.gap * double(c.n - 1)) / double(c.n));
    EXPECT_DOUBLE_EQ(shapes[0].rect.width(), width) << c.n << " bars";
    EXPECT_DOUBLE_EQ(shapes[1].rect.left() - shapes[0].rect.right(), c.gap) << c.n << " bars";
  }
}

TEST(UsageBars, EmptyBarsArePillsAndTheTallestFillsTheHeight) {
  // The tallest total, 4 MB, takes the whole 100, so 1 MB is 25 high: the second bar's low part is
  // 3 × 25 = 75 and the third bar, 2 MB in all, is 50.
  const QList<UsageBars::Shape> shapes = usageBars({{0, 0}, {3 * kMB, kMB}, {kMB, kMB}, {kMB, 0}}).shapes({200, 100});
  EXPECT_TRUE(shapes[0].empty);
  EXPECT_DOUBLE_EQ(shapes[0].rect.height(), 4);
  EXPECT_DOUBLE_EQ(shapes[1].rect.height(), 100);
  EXPECT_DOUBLE_EQ(shapes[1].lowHeight, 75);
  EXPECT_DOUBLE_EQ(shapes[2].rect.height(), 50);
  EXPECT_DOUBLE_EQ(shapes[3].lowHeight, 25) << "all of a one-segment bar is its low part";
  for (const UsageBars::Shape& shape : shapes) EXPECT_FALSE(shape.cutOff);

  for (const UsageBars::Shape& shape : usageBars({{0, 0}, {0, 0}}).shapes({200, 100})) EXPECT_TRUE(shape.empty);
  EXPECT_TRUE(usageBars({}).shapes({200, 100}).isEmpty());
}

TEST(UsageBars, AnOutlierIsCutOffAndTheOthersKeepTheirHeight) {
  // The average is (10 + 4 × 1) ÷ 5 = 2.8 MB. Scaled to the outlier, a 1 MB bar would be only 10
  // high; with the average off the scale, the full value must be below 2.8 MB.
  const UsageBars bars = usageBars({{10 * kMB, 0}, {kMB, 0}, {kMB, 0}, {kMB, 0}, {kMB, 0}}, 2.8 * kMB);
  const QList<UsageBars::Shape> shapes = bars.shapes({200, 100});
  EXPECT_TRUE(shapes[0].cutOff);
  EXPECT_DOUBLE_EQ(shapes[0].rect.height(), 100);
  EXPECT_LT(bars.fullValue(), 10 * kMB);
  EXPECT_GT(shapes[1].rect.height(), 30) << "the small bars are not squashed by the outlier";
  EXPECT_FALSE(bars.averageY({200, 100})) << "the average, pulled up by the outlier, is above the full height";

  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter canvas(&image);
  bars.paint(canvas, QSizeF(200, 100));
  canvas.end();
  // The upper stroke runs from (left − 1, 12) to (right + 1, 7): at the bar's centre it crosses y = 9.5.
  const QColor stroke = image.pixelColor(int(shapes[0].rect.center().x()), 9);
  // White sums to 765 and pure red or blue to 255, so a sum under 100 can come only from the
  // stroke.
  EXPECT_LT(stroke.red() + stroke.green() + stroke.blue(), 100) << "the near-black slanted stroke";
}

TEST(UsageBars, TheAverageLineIsDrawnOnlyWhenPositiveAndWithinTheHeight) {
  const std::vector<UsageBars::Pair> pairs{{kMB, 0}, {3 * kMB, 0}};
  // 1.5 MB is half of the tallest 3 MB, which puts the line at 50; the expected position is half a
  // pixel further down.
  EXPECT_EQ(usageBars(pairs, 1.5 * kMB).averageY({100, 100}), 50.5);
  EXPECT_EQ(usageBars(pairs).averageY({100, 100}), std::nullopt);
  EXPECT_EQ(usageBars(pairs, 0).averageY({100, 100}), std::nullopt);
  EXPECT_EQ(usageBars(pairs, 4 * kMB).averageY({100, 100}), std::nullopt);
}

}  // namespace
