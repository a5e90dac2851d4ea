#include <algorithm>
#include <cmath>
#include <numbers>

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/core/theme/theme.h"
#include "app/elements/donut_painter.h"
#include "app/elements/gauge_fraction.h"
#include "app/elements/orbit_painter.h"
#include "app/elements/ring_painter.h"
#include "app/elements/speed_ring.h"
#include "tests/support/event_loop.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(GaugeFraction, MapsSpeedsOntoEightEqualSegments) {
  const struct {
    double mbps;
    double fraction;
  } cases[] = {{0, 0},       {-3, 0},        {5, 0.125}, {7.5, 0.1875}, {50, 0.5},
               {100, 0.625}, {999, 0.99975}, {1000, 1},  {2000, 1},     {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_NEAR(gaugeFraction(c.mbps), c.fraction, 1e-12) << c.mbps << " Mbit/s";
}

const QColor kFirst(255, 0, 0);
const QColor kLast(0, 0, 255);

RingPainter ring(double progress, double fraction) {
  return RingPainter({progress, fraction, kFirst, kLast, Qt::transparent, QColor(0, 255, 0)});
}

TEST(RingPainterTicks, LightRoundFractionTimesSixtyInBlendedColours) {
  const struct {
    double fraction;
    int lit;
  } cases[] = {{0, 0}, {0.5, 30}, {0.508, 30}, {0.509, 31}, {1, 60}};
  for (const auto& c : cases) {
    const QList<RingPainter::Tick> ticks = ring(0, c.fraction).ticks(QSizeF(200, 200));
    ASSERT_EQ(ticks.size(), 60);
    for (int i = 0; i < 60; ++i) {
      EXPECT_EQ(ticks[i].lit, i < c.lit) << "fraction " << c.fraction << ", tick " << i;
      if (!ticks[i].lit) {
        EXPECT_EQ(ticks[i].colour, QColor(0, 255, 0));
      }
    }
  }
  const QList<RingPainter::Tick> all = ring(0, 1).ticks(QSizeF(200, 200));
  EXPECT_EQ(all.first().colour, kFirst);
  EXPECT_GT(all.last().colour.blue(), 245) << "the last tick is nearly the last colour";
  // On a 200 px square: w = 9, r = 91; ticks start at r − 1.9 w, majors every fifth and longer.
  EXPECT_NEAR(all[0].line.p1().y(), 100 - (91 - 17.1), 1e-9) << "tick 0 points up";
  EXPECT_NEAR(all[0].line.length(), 0.9 * 9, 1e-9);
  EXPECT_NEAR(all[1].line.length(), 0.55 * 9, 1e-9);
  EXPECT_GT(all[5].width, all[4].width);
}

QImage paintRing(const RingPainter& painter) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter canvas(&image);
  painter.paint(canvas, QSizeF(200, 200));
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The point of the ring (r = 91 on a 200 px square) at a clockwise angle from the top.
QPoint onRing(double turn) {
  const double angle = turn * 2 * kPi - kPi / 2;
  return QPoint(int(std::lround(100 + 91 * std::cos(angle))), int(std::lround(100 + 91 * std::sin(angle))));
}

TEST(RingPainterArc, ATinyProgressDrawsNoArcAndAQuarterDrawsArcAndHead) {
  EXPECT_EQ(paintRing(ring(0.0005, 0)), paintRing(ring(0, 0))) << "only the track and the ticks";

  const QImage quarter = paintRing(ring(0.25, 0));
  EXPECT_GT(qAlpha(quarter.pixel(onRing(0.125))), 200) << "inside the arc";
  EXPECT_GT(qRed(quarter.pixel(onRing(0.125))), 150);
  EXPECT_LT(qAlpha(quarter.pixel(onRing(0.5))), 10) << "beyond the arc and its glow";
  const QRgb head = quarter.pixel(onRing(0.25));
  EXPECT_GT(qRed(head), 240);
  EXPECT_GT(qGreen(head), 240) << "the head dot is white";
}

TEST(DonutPainterArcs, SplitTheSweepWithAGapOnlyWhenBothPartsShow) {
  const struct {
    const char* name;
    double a, b, t;
    QList<std::pair<double, double>> arcs;  // start, sweep
  } cases[] = {
      {"three to one", 3, 1, 1, {{-kPi / 2, 3 * kPi / 2 - 0.18}, {kPi, kPi / 2 - 0.18}}},
      {"a alone is the full circle", 3, 0, 1, {{-kPi / 2, 2 * kPi}}},
      {"b alone starts at the top", 0, 2, 0.5, {{-kPi / 2, kPi}}},
      {"a tiny part keeps a sliver",
       1000,
       0.001,
       1,
       {{-kPi / 2, 2 * kPi * 1000 / 1000.001 - 0.18}, {2 * kPi * 1000 / 1000.001 - kPi / 2, 0.01}}},
      {"nothing to show", 0, 0, 1, {}},
  };
  for (const auto& c : cases) {
    const QList<DonutPainter::Arc> arcs = DonutPainter({c.a, c.b, c.t, kFirst, kLast, Qt::gray}).arcs();
    ASSERT_EQ(arcs.size(), c.arcs.size()) << c.name;
    for (qsizetype i = 0; i < arcs.size(); ++i) {
      EXPECT_NEAR(arcs[i].start, c.arcs[i].first, 1e-9) << c.name;
      EXPECT_NEAR(arcs[i].sweep, c.arcs[i].second, 1e-9) << c.name;
    }
  }
}

class SpeedRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(300, 300);
    applyTheme(&window, theme);
    window.show();
  }

  Theme theme = buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::light);
  QWidget window;
};

TEST_F(SpeedRingTest, ValuesGlideClampedAndAFailedRingTakesTheErrorColour) {
  auto* speedRing = new SpeedRing({0.2, 0.1, {kFirst, Qt::green, kLast}, false, false}, new QLabel("42"), &window);
  speedRing->setGeometry(0, 0, 240, 240);
  speedRing->show();
  EXPECT_DOUBLE_EQ(speedRing->ringPainter().inputs().progress, 0.2) << "the first values show at once";
  EXPECT_EQ(speedRing->ringPainter().inputs().last, kLast);
  EXPECT_EQ(speedRing->centre()->geometry(), QRect(41, 41, 158, 158)) << "centred at 66 %";

  speedRing->setInputs({1.7, 0.6, {kFirst, kLast}, false, false});
  EXPECT_TRUE(speedRing->isAnimating());
  ASSERT_TRUE(runUntil([&] { return !speedRing->isAnimating(); }));
  EXPECT_DOUBLE_EQ(speedRing->ringPainter().inputs().progress, 1);
  EXPECT_DOUBLE_EQ(speedRing->ringPainter().inputs().fraction, 0.6);

  speedRing->setInputs({1, 0.6, {kFirst, kLast}, false, true});
  EXPECT_EQ(speedRing->ringPainter().inputs().last, theme.colorScheme.error) << "the last colour changes at once";
  ASSERT_TRUE(runUntil([&] { return !speedRing->isAnimating(); }));
  EXPECT_EQ(speedRing->ringPainter().inputs().first, theme.colorScheme.error);
}

TEST_F(SpeedRingTest, TheRingRepaintsOnlyForChangedInputsAndTheOrbitTurnsOnlyWhileIdle) {
  auto* speedRing = new SpeedRing({0.5, 0.5, {kFirst, kLast}, true, false}, nullptr, &window);
  speedRing->setGeometry(0, 0, 240, 240);
  speedRing->show();
  ASSERT_TRUE(runUntil([&] { return speedRing->ringPaintCount() == 1; }));
  ASSERT_TRUE(speedRing->orbit()->isVisible());
  const double start = speedRing->orbit()->value();
  ASSERT_TRUE(runUntil([&] { return speedRing->orbit()->value() != start; }));
  drainEvents(100);
  EXPECT_EQ(speedRing->ringPaintCount(), 1) << "the orbit's frames do not repaint the ring";

  speedRing->setInputs({0.5, 0.5, {kFirst, kLast}, false, false});
  drainEvents(100);
  EXPECT_EQ(speedRing->ringPaintCount(), 1);
  EXPECT_FALSE(speedRing->orbit()->isVisible());
  EXPECT_FALSE(speedRing->orbit()->isTurning());

  speedRing->setInputs({0.6, 0.5, {kFirst, kLast}, false, false});
  ASSERT_TRUE(runUntil([&] { return !speedRing->isAnimating(); }));
  drainEvents(50);
  EXPECT_GT(speedRing->ringPaintCount(), 1);
}

// The largest channel difference between a square ring as shown and its painter's own picture. The
// arc's two antialiased edges are left out: drawn stretch by stretch as it grew, the curve is
// flattened into other polygons than one stroke of the whole arc, which moves them by a fraction of a
// pixel. Everything else, the glow and the inside of the arc too, may differ by a few levels only.
int differenceFromItsPicture(SpeedRing& speedRing, int side) {
  const QImage shown = speedRing.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage exact(side, side, QImage::Format_ARGB32_Premultiplied);
  exact.fill(speedRing.palette().color(QPalette::Window));  // the window shows through around the ring
  QPainter canvas(&exact);
  speedRing.ringPainter().paint(canvas, QSizeF(side, side));
  canvas.end();
  const double centre = side / 2.0, r = centre - 0.045 * side, halfWidth = 0.045 * side / 2;
  int worst = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      if (std::abs(std::abs(std::hypot(x + 0.5 - centre, y + 0.5 - centre) - r) - halfWidth) < 1.5) continue;
      const QRgb a = shown.pixel(x, y), b = exact.pixel(x, y);
      worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                        std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
  return worst;
}

// During a test the arc grows a little every frame; its blurred glow is drawn again only once the arc
// has outgrown it, and a ring at rest shows exactly the picture of its inputs.
TEST_F(SpeedRingTest, AGrowingArcKeepsItsGlowUntilOutgrownAndARingAtRestIsExact) {
  auto* speedRing = new SpeedRing({0.2, 0.5, {kFirst, kLast}, false, false}, nullptr, &window);
  speedRing->setGeometry(0, 0, 240, 240);
  speedRing->show();
  ASSERT_TRUE(runUntil([&] { return speedRing->ringPaintCount() == 1; }));
  const int paints = speedRing->ringPaintCount();
  const int glows = speedRing->glowPaintCount();
  speedRing->setInputs({0.23, 0.5, {kFirst, kLast}, false, false});  // 20 px of arc
  ASSERT_TRUE(runUntil([&] { return !speedRing->isAnimating(); }));
  drainEvents(50);
  EXPECT_GT(speedRing->ringPaintCount() - paints, 1);
  // The glow's blur (sigma 0.8 × the 10.8 px stroke) lets the arc move 4.3 px before a new glow is
  // needed: at most four on the way however few frames a busy machine paints, and one at rest.
  EXPECT_LE(speedRing->glowPaintCount() - glows, 5);

  EXPECT_LE(differenceFromItsPicture(*speedRing, 240), 4) << "the layers at rest add up to the ring's own picture";
  speedRing->setGeometry(0, 0, 200, 200);
  drainEvents(50);
  EXPECT_LE(differenceFromItsPicture(*speedRing, 200), 4) << "and a resized ring draws its glow anew";
}

// Each frame redraws only around the arc's head and the ticks that changed, so the picture at rest is
// checked where the head passes the top and the arc's own start, and where it shrinks or lights and
// puts out ticks on the way.
TEST_F(SpeedRingTest, PartialRedrawsAddUpToTheWholePicture) {
  const struct {
    double fromProgress, toProgress, fromFraction, toFraction;
  } cases[] = {
      {0.90, 0.999, 0.5, 0.5},  // the head runs up to the round start
      {0.95, 0.20, 0.8, 0.3},   // back past the top, putting out ticks
      {0.40, 0.45, 0.2, 0.7},   // lighting ticks on the far side of the ring
  };
  for (const auto& c : cases) {
    auto* speedRing = new SpeedRing({c.fromProgress, c.fromFraction, {kFirst, kLast}, false, false}, nullptr, &window);
    speedRing->setGeometry(0, 0, 240, 240);
    speedRing->show();
    ASSERT_TRUE(runUntil([&] { return speedRing->ringPaintCount() == 1; }));
    speedRing->setInputs({c.toProgress, c.toFraction, {kFirst, kLast}, false, false});
    ASSERT_TRUE(runUntil([&] { return !speedRing->isAnimating(); }));
    drainEvents(50);
    EXPECT_GT(speedRing->ringPaintCount(), 2) << c.toProgress << ": drawn in parts";
    EXPECT_LE(differenceFromItsPicture(*speedRing, 240), 4) << c.fromProgress << " to " << c.toProgress;
    delete speedRing;
  }
}

}  // namespace
