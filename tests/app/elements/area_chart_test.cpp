/*
 * Checks how the area chart turns samples into points, curves and a scale, and how it moves from
 * one set of samples to the next. The static helpers are tested on plain numbers; the rest runs on
 * a chart in a themed window. There a test sets new inputs, lets the event loop run the glide to
 * some progress, grabs a frame and reads the chart's counters and flags. Those tell whether a
 * frame came from the cached image or from newly computed paths. A grab paints the chart, so the
 * flags describe the frame just rendered.
 */
#include <cmath>

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

#include "app/core/frame_pacing.h"
#include "app/core/theme/theme.h"
#include "app/elements/area_chart.h"
#include "tests/support/event_loop.h"
#include "tests/support/paint_counter.h"

namespace {

const QColor kDown(255, 0, 0);
const QColor kUp(0, 0, 255);

QList<double> repeated(double value, int count) { return QList<double>(count, value); }

// Whether a pixel carries `colour`'s hue strongly enough to belong to its line.
bool isInk(QRgb pixel, const QColor& colour) {
  // The alpha limit keeps out faint pixels, such as a translucent fill or the soft edge of a
  // stroke. Colours other than kDown are tested as blue, so this works for the two test colours
  // alone.
  const QColor c = QColor::fromRgba(pixel);
  if (c.alpha() < 120) return false;
  return colour == kDown ? c.red() > 150 && c.blue() < 100 : c.blue() > 150 && c.red() < 100;
}

int countInk(const QImage& image, const QColor& colour, QRect area = {}) {
  // A default QRect is null and stands for the whole image. An area that is given must lie inside
  // the image, since its pixels are read without clipping.
  if (area.isNull()) area = image.rect();
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += isInk(image.pixel(x, y), colour) ? 1 : 0;
  return count;
}

// grab() paints synchronously, without waiting for the event loop, so two calls with no events
// between them see the same moment of a glide. The fixed format makes images comparable pixel by
// pixel.
QImage render(AreaChart& chart) { return chart.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// The live screen's chart: 60 samples per direction, scrolling, with a grid.
AreaChart::Inputs liveInputs(QList<double> down, QList<double> up) {
  // After the colours come slide mode, the smallest peak the scale allows for, and the grid.
  // Series and colours pair by position.
  return {QString("Live speed"), {std::move(down), std::move(up)}, {kDown, kUp}, true, 51'200, true};
}

// Holds the window that owns the charts as their parent. Tests that go through several cases
// delete each chart themselves, so that the next one is not stacked on it.
class AreaChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(600, 216);
    applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::light));
  }

  AreaChart* shownChart(AreaChart::Inputs inputs, QSize size = {600, 216}) {
    auto* chart = new AreaChart(std::move(inputs), &window);
    chart->setGeometry(QRect(QPoint(0, 0), size));
    chart->show();  // a chart made after an earlier one was deleted joins a window already shown
    window.show();
    return chart;
  }

  QWidget window;
};

TEST(AreaChartPoints, FollowTheModeAndClampToTheInset) {
  struct Case {
    const char* name;
    bool slide;
    QList<double> values;
    QList<double> xs;
    QList<double> ys;
  };
  // Canvas 200 × 104, top 100: y = 102 − clamp(v / 100) × 100.
  const Case cases[] = {
      {"growing spans the width", false, {0, 50, 100}, {0, 100, 200}, {102, 52, 2}},
      {"sliding keeps one step left of the edge", true, {0, 50, 100, 25}, {-100, 0, 100, 200}, {102, 52, 2, 77}},
      {"out of range clamps", false, {-30, 250}, {0, 200}, {102, 2}},
      {"short sliding series spans the width", true, {10, 20}, {0, 200}, {92, 82}},
  };
  for (const Case& c : cases) {
    // Sliding spreads n samples over n − 2 steps: four samples on a width of 200 step by 200 ÷ 2 =
    // 100, so the first lies at −100, outside the canvas. Two samples would leave no step to
    // divide by, and they span the width as in growing mode. A value of 25 gives y = 102 − 25 =
    // 77.
    const QList<QPointF> points = AreaChart::_points(c.values, 100, QSizeF(200, 104), c.slide);
    ASSERT_EQ(points.size(), c.values.size()) << c.name;
    for (qsizetype i = 0; i < points.size(); ++i) {
      EXPECT_DOUBLE_EQ(points[i].x(), c.xs[i]) << c.name << " point " << i;
      EXPECT_DOUBLE_EQ(points[i].y(), c.ys[i]) << c.name << " point " << i;
    }
  }
}

// The cubic segments of a path made of one move and curves: {start, c1, c2, end} each.
QList<std::array<QPointF, 4>> segments(const QPainterPath& path) {
  QList<std::array<QPointF, 4>> result;
  // Element 0 is the move and each curve adds three elements, so i stands on a first control point
  // and i − 1 on the end of the curve before. A path with no curve gives an empty list.
  for (int i = 1; i + 2 < path.elementCount(); i += 3) {
    auto at = [&](int k) { return QPointF(path.elementAt(k).x, path.elementAt(k).y); };
    result.append({at(i - 1), at(i), at(i + 1), at(i + 2)});
  }
  return result;
}

TEST(AreaChartSmooth, PassesThroughEverySampleAndNeverSagsBelowASegmentsLowerEnd) {
  struct Case {
    const char* name;
    QList<double> values;
  };
  const Case cases[] = {
      {"spike on a flat baseline", {0, 0, 100, 0, 0}},
      {"plateau", {0, 100, 100, 100, 0}},
      {"valley", {100, 0, 100}},
      {"zigzag", {0, 80, 5, 90, 0, 70}},
      {"ramp", {0, 20, 40, 60, 80, 100}},
      {"step down to zero", {100, 100, 0, 0}},
      {"two samples", {30, 60}},
  };
  const QSizeF canvas(300, 100);
  for (const Case& c : cases) {
    const QList<QPointF> points = AreaChart::_points(c.values, 100, canvas, false);
    const QList<std::array<QPointF, 4>> curves = segments(AreaChart::_smooth(points));
    // One curve joins each pair of neighbours: five samples make four curves.
    ASSERT_EQ(curves.size(), points.size() - 1) << c.name;
    for (qsizetype i = 0; i < curves.size(); ++i) {
      const auto& [p0, c1, c2, p3] = curves[i];
      EXPECT_EQ(p0, points[i]) << c.name;
      EXPECT_EQ(p3, points[i + 1]) << c.name;
      // y grows downwards, so the lower end on screen is the one with the larger y.
      const double lowerEnd = std::max(p0.y(), p3.y());
      for (int k = 0; k <= 50; ++k) {
        const double u = k / 50.0, v = 1 - u;
        // The cubic Bézier formula, evaluated at 51 places per curve. Checking the ends alone
        // would miss a control point that pulls the middle below the baseline; the 1e-9 allows for
        // rounding.
        const double y = v * v * v * p0.y() + 3 * v * v * u * c1.y() + 3 * v * u * u * c2.y() + u * u * u * p3.y();
        EXPECT_LE(y, lowerEnd + 1e-9) << c.name << ", segment " << i << " at " << u;
      }
    }
  }
}

TEST(AreaChartScale, TopIsTheLargestValueOrTheMinimumPeakWithHeadroom) {
  // Three sources of the top: with all samples zero the minimum peak of 51,200 gives 58,880; then
  // the largest value across both series, 900, gives 1,035; and without a series the minimum of 1
  // still keeps the top above zero, so that values can be divided by it.
  EXPECT_DOUBLE_EQ(AreaChart::_computeMax(liveInputs(repeated(0, 60), repeated(0, 60))), 51'200 * 1.15);
  EXPECT_DOUBLE_EQ(AreaChart::_computeMax({{}, {{1, 400}, {900, 2}}, {}, false, 1, false}), 900 * 1.15);
  EXPECT_DOUBLE_EQ(AreaChart::_computeMax({{}, {}, {}, false, 1, false}), 1.15);
}

TEST_F(AreaChartTest, AllZeroLiveSamplesLieTwoPixelsAboveTheBottom) {
  AreaChart::Inputs inputs = liveInputs(repeated(0, 60), repeated(0, 60));
  inputs.grid = false;
  AreaChart* chart = shownChart(inputs, {300, 100});
  const QImage image = render(*chart);
  // On a canvas 100 high a zero lies at y = 100 − 2 = 98. Both series run along that row and can
  // cover each other, so ink is required of one colour here, while neither may show above the row.
  EXPECT_GT(countInk(image, kUp, QRect(0, 97, 300, 3)), 200) << "the line runs along y = 98";
  EXPECT_EQ(countInk(image, kUp, QRect(0, 0, 300, 95)), 0);
  EXPECT_EQ(countInk(image, kDown, QRect(0, 0, 300, 95)), 0);
}

TEST_F(AreaChartTest, ASeriesWithOneValueDrawsNothingWhileTheOthersDraw) {
  // One value gives no line to draw. The third series is empty and has no colour to pair with,
  // since only two are given.
  AreaChart* chart = shownChart({std::nullopt, {{80}, {0, 50, 100}, {}}, {kDown, kUp}, false, 1, false});
  const QImage image = render(*chart);
  EXPECT_EQ(countInk(image, kDown), 0);
  EXPECT_GT(countInk(image, kUp), 500);
}

TEST_F(AreaChartTest, ImagePathServesOnlyWhenItFitsAndAllSeriesMatch) {
  struct Case {
    const char* name;
    QSize size;
    QList<QList<double>> series;
    bool image;
  };
  const QList<double> wave{10, 40, 20, 60, 30, 50, 45, 70};
  const QList<double> low{2, 8, 4, 12, 6, 10, 9, 14};
  const Case cases[] = {
      {"even series", {600, 216}, {wave, low}, true},
      {"wider than 8,192 device pixels", {9000, 60}, {wave, low}, false},
      {"series of different lengths", {600, 216}, {wave, low.mid(1)}, false},
      {"two samples only", {600, 216}, {{10, 60}, {60, 10}}, false},
  };
  // Sliding eight samples by image needs a width within the limit and one step shared by all
  // series. Seven samples against eight would need different steps, and two samples leave none to
  // slide by. Ink is checked in each case because falling back to paths must still draw the chart.
  for (const Case& c : cases) {
    AreaChart* chart = shownChart({std::nullopt, c.series, {kDown, kUp}, true, 1, false}, c.size);
    const QImage image = render(*chart);
    EXPECT_EQ(chart->lastFrameUsedImage(), c.image) << c.name;
    EXPECT_GT(countInk(image, kDown), 100) << c.name << ": the chart still shows";
    delete chart;
  }
}

// The live screen makes its chart before it has samples and switches slide mode on with the first
// ones; and a sample comes about a second after the last, so a glide is often cut a frame short.
// Neither may keep a steady top on the costly path drawing.
TEST_F(AreaChartTest, ASteadyTopSlidesTheImageHoweverTheChartGotThere) {
  const QList<double> wave{10, 40, 20, 60, 30, 50, 45, 70};
  // Dropping the oldest sample and adding one keeps the length at eight, as in a sliding window.
  // The 80 raises the top from 70 × 1.15 = 80.5 to 92.
  const QList<double> raised = wave.mid(1) + QList<double>{80};
  auto slide = [](QList<double> values) { return AreaChart::Inputs{std::nullopt, {values}, {kDown}, true, 1, false}; };
  struct Case {
    const char* name;
    AreaChart::Inputs first;
    AreaChart::Inputs glide;
    double waitFor;  // how far the glide has run when the next sample, under the same top, comes
  };
  const Case cases[] = {
      {"made without inputs, given slide inputs", {}, slide(wave), 1.0},
      {"a glide cut short", slide(wave), slide(raised), 0.95},
  };
  for (const Case& c : cases) {
    AreaChart* chart = shownChart(c.first);
    chart->setInputs(c.glide);
    ASSERT_TRUE(runUntil([&] { return chart->controllerValue() >= c.waitFor; })) << c.name;
    // The added 5 leaves the peak of 70 or 80 in the window, so the top aimed at stays the same.
    // In the glide cut short the top shown may still be just below 92, and even so the next frame
    // has to come from the image.
    chart->setInputs(slide(c.glide.series[0].mid(1) + QList<double>{5}));
    render(*chart);
    EXPECT_TRUE(chart->lastFrameUsedImage()) << c.name;
    delete chart;
  }
}

TEST_F(AreaChartTest, ANewPeakGlidesTheTopWithPathsThenSteadyFramesShiftOneImage) {
  // A peak whose blended top at rest would round off its exact value.
  const double kPeak = 113'206.47462824681;
  AreaChart* chart = shownChart(liveInputs(repeated(1000, 60), repeated(500, 60)));
  // The samples of 1,000 and 500 lie far below the minimum peak, so the chart rests at 58,880.
  const double restingTop = 51'200 * 1.15;
  EXPECT_DOUBLE_EQ(chart->shownTop(), restingTop);

  QList<double> burst = repeated(1000, 59);
  burst.append(kPeak);
  // Read before the new inputs, so that the later difference counts the work of this glide alone.
  const int pathsAtBurst = chart->pathComputations();
  chart->setInputs(liveInputs(burst, repeated(500, 60)));
  EXPECT_DOUBLE_EQ(chart->fromMax(), restingTop);
  EXPECT_DOUBLE_EQ(chart->toMax(), kPeak * 1.15);
  EXPECT_DOUBLE_EQ(chart->shownTop(), restingTop) << "no jump at the start";
  // At progress zero the top still has its old value, but it is about to move. An image made for
  // one top cannot serve another, hence the paths from the first frame on.
  render(*chart);
  EXPECT_FALSE(chart->lastFrameUsedImage());

  ASSERT_TRUE(runUntil([&] { return chart->controllerValue() > 0.2; }));
  const double midway = chart->shownTop();
  EXPECT_GT(midway, restingTop);
  EXPECT_LT(midway, kPeak * 1.15);
  render(*chart);
  EXPECT_FALSE(chart->lastFrameUsedImage());

  ASSERT_TRUE(runUntil([&] { return !chart->isGliding(); }));
  // At rest the top has to be the exact target, not a blend of the two ends that is off by a
  // rounding error: an inexact top would make the next slide look like another change of scale.
  EXPECT_DOUBLE_EQ(chart->shownTop(), kPeak * 1.15);
  EXPECT_GT(chart->pathComputations(), pathsAtBurst + 5) << "every frame of a moving top draws new paths";

  // The same top again: one path computation and one image for the whole slide.
  const int paths = chart->pathComputations();
  const int images = chart->imageRenderings();
  // The peak moves one place to the left but stays in the window, so the top does not change and
  // the slide is a pure shift.
  QList<double> next = burst.mid(1);
  next.append(1000);
  chart->setInputs(liveInputs(next, repeated(500, 60)));
  // Five frames 60 ms apart sample different offsets of the slide, and all of them have to come
  // from the one image counted below.
  for (int frame = 0; frame < 5; ++frame) {
    render(*chart);
    EXPECT_TRUE(chart->lastFrameUsedImage());
    drainEvents(60);
  }
  ASSERT_TRUE(runUntil([&] { return !chart->isGliding(); }));
  render(*chart);
  EXPECT_EQ(chart->imageRenderings(), images + 1);
  EXPECT_EQ(chart->pathComputations(), paths + 1);
}

TEST_F(AreaChartTest, ARebuildMidGlideStartsFromTheTopShown) {
  AreaChart* chart = shownChart({std::nullopt, {{1, 2, 3}}, {kDown}, false, 1, false});
  chart->setInputs({std::nullopt, {{1, 2, 3, 400}}, {kDown}, false, 1, false});
  ASSERT_TRUE(runUntil([&] { return chart->controllerValue() > 0.3; }));
  const double shown = chart->shownTop();
  // The top was gliding from 3.45 to 460. The new samples still hold the 400, so the target stays,
  // but the glide has to start from the value on screen: starting from 3.45 or 460 would make the
  // curve jump. No events run after the top is read, so the values can be compared exactly.
  chart->setInputs({std::nullopt, {{1, 2, 3, 400, 100}}, {kDown}, false, 1, false});
  EXPECT_DOUBLE_EQ(chart->fromMax(), shown);
  EXPECT_DOUBLE_EQ(chart->shownTop(), shown);
  EXPECT_DOUBLE_EQ(chart->toMax(), 400 * 1.15);
}

// A narrow chart of a minute of samples slides two pixels in its second: the paced frames between
// pixel steps would draw the same picture again.
TEST_F(AreaChartTest, ASlideRepaintsOnlyWhenTheImageReachesAnotherPixel) {
  const QList<double> wave{10, 40, 20, 60, 30, 50, 45, 70, 35, 55};
  QList<double> minute;
  while (minute.size() < 60) minute += wave;
  // Sixty samples on 120 pixels give a step of 120 ÷ 58 ≈ 2.07 pixels, so the image can stand at
  // offsets 0, 1 and 2. The minimum peak of 100 is above every sample and holds the top still.
  AreaChart* chart = shownChart({std::nullopt, {minute}, {kDown}, true, 100, false}, {120, 60});
  render(*chart);
  // Made after the first drawing, so that this one is not counted.
  const PaintCounter counter(chart);
  chart->setInputs({std::nullopt, {minute.mid(1) + QList<double>{25}}, {kDown}, true, 100, false});
  ASSERT_TRUE(runUntil([&] { return !chart->isGliding(); }));
  drainEvents();
  EXPECT_GE(counter.paints, 2) << "it still moves";
  EXPECT_LE(counter.paints, 5) << "about 30 frames, but only three pixel positions";
  EXPECT_TRUE(chart->lastFrameUsedImage());
}

// A still chart whose top rises by 4 % moves its highest curve by under 5 px: its frames are drawn
// each half pixel, not each tick of the glide.
TEST_F(AreaChartTest, AStillChartsGlideDrawsOnlyFramesThatMoveItsCurvesHalfAPixel) {
  const QList<double> wave{10, 40, 20, 50, 30, 45};
  AreaChart* chart = shownChart({std::nullopt, {wave}, {kDown}, false, 1, false}, {600, 120});
  render(*chart);
  const PaintCounter counter(chart);
  // The top goes from 50 × 1.15 = 57.5 to 59.8. The sample of 50 then moves from about 101 to 97
  // pixels above the baseline on the 116 usable ones, which makes nearly eight half-pixel steps.
  chart->setInputs({std::nullopt, {wave + QList<double>{52}}, {kDown}, false, 1, false});
  // Without this check the wait below would pass at once if no glide had started.
  ASSERT_TRUE(chart->isGliding());
  ASSERT_TRUE(runUntil([&] { return !chart->isGliding(); }));
  drainEvents();
  EXPECT_GE(counter.paints, 3) << "it still moves";
  EXPECT_LE(counter.paints, 12) << "a second of frames, but under ten half-pixel steps";
  EXPECT_DOUBLE_EQ(chart->shownTop(), 52 * AreaChart::kHeadroom);
}

TEST_F(AreaChartTest, TheNewestSampleScrollsInToTheRightEdge) {
  const int width = 600, height = 120;
  AreaChart* chart = shownChart({std::nullopt, {repeated(0, 10)}, {kDown}, true, 100, false}, {width, height});
  QList<double> spike = repeated(0, 9);
  spike.append(100);
  chart->setInputs({std::nullopt, {spike}, {kDown}, true, 100, false});
  // The top right corner, where the newest sample's peak ends up.
  const QRect corner(width - 40, 0, 40, height / 2);
  EXPECT_EQ(countInk(render(*chart), kDown, corner), 0) << "at the start it lies one step beyond the edge";
  EXPECT_TRUE(chart->lastFrameUsedImage());
  ASSERT_TRUE(runUntil([&] { return !chart->isGliding(); }));
  const QImage settled = render(*chart);
  EXPECT_TRUE(chart->lastFrameUsedImage());
  EXPECT_GT(countInk(settled, kDown, corner), 20);
  // The peak stands for 100 of a 115 top: y = 118 − 100 ÷ 115 × 116 ≈ 17, at the right edge.
  EXPECT_GT(countInk(settled, kDown, QRect(width - 3, 12, 3, 10)), 0) << "the peak reaches the right edge";
}

TEST_F(AreaChartTest, ARebuildWithoutANewSampleLeavesTheSlideWhereItIs) {
  const QList<double> wave{10, 40, 20, 60, 30, 50, 45, 70};
  const QList<double> low{2, 8, 4, 12, 6, 10, 9, 14};
  struct Case {
    const char* name;
    AreaChart::Inputs rebuild;
    bool samePixels;
  };
  const Case cases[] = {
      {"a new label", {QString("Now: 1 MB/s"), {wave, low}, {kDown, kUp}, true, 1, false}, true},
      {"no label", {std::nullopt, {wave, low}, {kDown, kUp}, true, 1, false}, true},
      {"new colours", {QString("Live speed"), {wave, low}, {kUp, kDown}, true, 1, false}, false},
  };
  for (const Case& c : cases) {
    AreaChart* chart = shownChart({QString("Live speed"), {wave.mid(1), low.mid(1)}, {kDown, kUp}, true, 1, false});
    chart->setInputs({QString("Live speed"), {wave, low}, {kDown, kUp}, true, 1, false});
    ASSERT_TRUE(runUntil([&] { return chart->controllerValue() > 0.3; })) << c.name;
    const double t = chart->controllerValue();
    const QImage before = render(*chart);
    // The samples equal those already shown, so this must not restart the slide or add another
    // step to it. No events run between reading t and the checks, which lets progress and pixels
    // be compared exactly. With the colours swapped the pixels have to differ, so that case checks
    // progress alone.
    chart->setInputs(c.rebuild);
    EXPECT_EQ(chart->controllerValue(), t) << c.name;
    EXPECT_TRUE(chart->isGliding()) << c.name << ": the slide goes on to its end";
    if (c.samePixels) {
      EXPECT_EQ(render(*chart), before) << c.name;
    }
    delete chart;
  }
}

TEST_F(AreaChartTest, NewDataShowsAtOnceUnderReducedMotionOrWhenNothingMoves) {
  const struct {
    const char* name;
    bool reduced;
    QList<double> next;
    bool glides;
  } cases[] = {
      {"a new top glides", false, {1, 2, 300}, true},
      {"reduced motion", true, {1, 2, 300}, false},
      {"a growing curve under the same top", false, {1, 2, 3, 2}, false},
  };
  for (const auto& c : cases) {
    AreaChart* chart = shownChart({std::nullopt, {{1, 2, 3}}, {kDown}, false, 10, false});
    // The switch is shared by the whole process. It is on just while the chart decides whether to
    // glide and is put back before the checks, so that the next case starts with motion.
    FramePacing::setReducedMotion(c.reduced);
    chart->setInputs({std::nullopt, {c.next}, {kDown}, false, 10, false});
    FramePacing::setReducedMotion(false);
    EXPECT_EQ(chart->isGliding(), c.glides) << c.name;
    if (!c.glides) {
      // With a minimum peak of 10 the top rests at 11.5. A sample of 300 moves it to 345, while
      // {1, 2, 3, 2} keeps it, and outside slide mode nothing is left to animate.
      EXPECT_DOUBLE_EQ(chart->shownTop(), chart->toMax()) << c.name;
    }
    delete chart;
  }
}

TEST_F(AreaChartTest, ALabelExposesTheChartAsAnImage) {
  AreaChart* chart = shownChart(liveInputs(repeated(0, 60), repeated(0, 60)));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chart);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Graphic);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Live speed");

  chart->setInputs({std::nullopt, {{1, 2, 3}}, {kDown}, false, 1, false});
  // The interface obtained earlier is asked again on purpose: a screen reader may hold on to it,
  // so role and name have to follow the inputs instead of being fixed when it is made.
  EXPECT_NE(accessible->role(), QAccessible::Graphic);
  EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
}

}  // namespace
