/*
 * Checks the usage chart from its static helpers up to a live widget. The first tests hand Inputs
 * straight to _labels and _targets and compare the axis texts and the bar pairs. The others feed a
 * chart through setInputs and read the outcome back from its scale, painter, summary and animation
 * state. Where final values matter, a StillMotion is held by then, because setInputs otherwise
 * starts an animation and the frame values are still on their way.
 */
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/frame_pacing.h"
#include "app/elements/bars_painter.h"
#include "app/elements/usage_bar_chart.h"
#include "app/features/usage/plan_line.h"
#include "tests/support/byte_units.h"

namespace {

// Entry i lands on the i-th day after first. The buckets' other byte counts keep their defaults,
// so a bar's height follows from one number.
std::vector<UsageBucket> days(QDate first, const std::vector<std::int64_t>& wifiRx) {
  std::vector<UsageBucket> buckets;
  for (std::size_t i = 0; i < wifiRx.size(); ++i) {
    UsageBucket bucket;
    bucket.start = first.addDays(qint64(i));
    bucket.wifiRx = wifiRx[i];
    buckets.push_back(bucket);
  }
  return buckets;
}

std::vector<UsageBucket> months(int year) {
  std::vector<UsageBucket> buckets;
  for (int m = 1; m <= 12; ++m) buckets.push_back({QDate(year, m, 1), true, 0, 0, kMB * m, 0});
  return buckets;
}

// Reduced motion: every change shows its end state at once.
struct StillMotion {
  // The switch is static and outlives any one chart. The destructor sets it to false whatever it
  // was before, so a second StillMotion ending inside the first would turn motion back on early.
  StillMotion() { FramePacing::setReducedMotion(true); }
  ~StillMotion() { FramePacing::setReducedMotion(false); }
};

TEST(UsageBarChartLabels, WeekMonthAndYear) {
  UsageBarChart::Inputs week;
  week.buckets = days(QDate(2025, 3, 3), std::vector<std::int64_t>(7, kMB));  // Monday to Sunday
  week.week = true;
  EXPECT_EQ(UsageBarChart::_labels(week), QStringList({"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}));

  UsageBarChart::Inputs month;
  month.buckets = days(QDate(2025, 3, 1), std::vector<std::int64_t>(31, kMB));
  const QStringList labels = UsageBarChart::_labels(month);
  ASSERT_EQ(labels.size(), 31);
  // Every fifth bar from the first carries its day: indices 0, 5 … 30 read 1, 6 … 31, and the bars
  // between stay blank. As 30 is also the last index, no label has to give way here.
  for (int i = 0; i < 31; ++i) {
    EXPECT_EQ(labels[i], i % 5 == 0 ? QString::number(i + 1) : QString()) << "bar " << i;
  }

  UsageBarChart::Inputs range;  // 38 days, k = 6: the 36th label would run into the last one
  range.buckets = days(QDate(2025, 3, 1), std::vector<std::int64_t>(38, kMB));
  const QStringList rangeLabels = UsageBarChart::_labels(range);
  // Counting from 1 March, index 30 is 31 March, 36 is 6 April and 37 is 7 April. Index 36 is a
  // multiple of 6 but sits right beside the last bar, whose label wins.
  EXPECT_EQ(rangeLabels[30], "31");
  EXPECT_EQ(rangeLabels[36], QString());
  EXPECT_EQ(rangeLabels[37], "7");

  UsageBarChart::Inputs year;
  year.buckets = months(2025);
  EXPECT_EQ(UsageBarChart::_labels(year), QStringList({"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"}));
}

TEST(UsageBarChartSegments, StackedByNetworkKindOrByDirection) {
  // The four counts all differ, so a mixed-up sum shows: by direction 1 + 30 and 2 + 40 give {31,
  // 42}, by network 1 + 2 and 30 + 40 give {3, 70}.
  UsageBucket bucket{QDate(2025, 3, 3), false, 1, 2, 30, 40};
  UsageBarChart::Inputs inputs;
  inputs.buckets = {bucket};
  EXPECT_EQ(UsageBarChart::_targets(inputs), std::vector<BarPair>({{31, 42}})) << "received, then sent";
  inputs.stacked = true;
  EXPECT_EQ(UsageBarChart::_targets(inputs), std::vector<BarPair>({{3, 70}})) << "mobile, then Wi-Fi";
  inputs.filter = NetFilter::wifi;
  EXPECT_EQ(UsageBarChart::_targets(inputs), std::vector<BarPair>({{0, 70}}));
  inputs.filter = NetFilter::mobile;
  EXPECT_EQ(UsageBarChart::_targets(inputs), std::vector<BarPair>({{3, 0}}));
}

TEST(UsageBarChart, AnOutlierIsCutOffWithItsValueAndTheAxisFollowsTheOthers) {
  StillMotion still;
  UsageBarChart chart([](int) {});
  chart.resize(400, 300);
  UsageBarChart::Inputs inputs;
  // The five days sum to 134 MB, so the summary's average is 134 ÷ 5 = 26.8 MB: the outlier counts
  // in full there although the axis leaves it out.
  inputs.buckets = days(QDate(2025, 3, 3), {100 * kMB, 10 * kMB, 8 * kMB, 9 * kMB, 7 * kMB});
  chart.setInputs(inputs);
  chart.show();
  ASSERT_EQ(chart.scale().clipped, std::optional<std::size_t>(0));
  EXPECT_LT(chart.scale().top, 20 * kMB) << "the axis reaches a little above the second-tallest bar";
  const BarsPainter painter = chart.painter();
  EXPECT_TRUE(painter.isCutOff(0));
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(painter.isCutOff(i)) << i;
  const BarGeometry geo = chart.geometry();
  EXPECT_DOUBLE_EQ(painter.barHeight(0), geo.plotBottom - geo.plotTop) << "drawn to the top of the plot";
  EXPECT_EQ(chart.busiest(), std::optional<int>(0));
  EXPECT_TRUE(chart.summary().startsWith("Usage chart. Daily average 26.8 MB; busiest Mon, 3 Mar, 100 MB"))
      << chart.summary().toStdString();
  EXPECT_EQ(chart.barLabel(0), "Mon, 3 Mar: 100 MB, busiest");
  EXPECT_EQ(chart.barLabel(1), "Tue, 4 Mar: 10.0 MB");
}

// The data plan's line: its allowance spread over the cycle, on the month view of the current cycle.
TEST(UsageBarChart, ThePlanLineShowsOnTheCurrentMonthAndStaysInsideTheAxis) {
  const QDate today(2024, 3, 10);
  // 31 MB over the 31 days from 1 March up to 1 April is 1 MB a day, the figure expected for this
  // month.
  const PlanState plan{31 * kMB, QDate(2024, 3, 1), QDate(2024, 4, 1), 12 * kMB, 0};
  struct Case {
    const char* what;
    PlanState plan;
    UsageQuery query;
    double perDay;
  };
  const Case cases[] = {
      {"this month", plan, UsageQuery(today, UsagePeriod::month, today), double(kMB)},
      {"last month", plan, UsageQuery(today.addMonths(-1), UsagePeriod::month, today), 0},
      {"this week", plan, UsageQuery(today, UsagePeriod::week, today), 0},
      {"no plan", PlanState{}, UsageQuery(today, UsagePeriod::month, today), 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(planPerDay(c.plan, c.query), c.perDay) << c.what;

  StillMotion still;
  UsageBarChart chart([](int) {});
  chart.resize(400, 300);
  UsageBarChart::Inputs inputs;
  // These days are all under 1 MB, and so is the axis before a plan is set. Its later rise to 3 MB
  // can then come only from the plan.
  inputs.buckets = days(QDate(2024, 3, 1), {kMB / 4, kMB / 8, kMB / 5});
  chart.setInputs(inputs);
  ASSERT_LT(chart.scale().top, double(kMB));
  inputs.planPerDay = 3 * kMB;
  chart.setInputs(inputs);
  EXPECT_GE(chart.scale().top, 3.0 * kMB) << "a day far below the plan still shows the plan's line";
  EXPECT_DOUBLE_EQ(chart.painter().planPerDay, 3.0 * kMB);
  EXPECT_TRUE(chart.summary().contains("data plan 3.0 MB a day")) << chart.summary().toStdString();
}

TEST(UsageBarChart, AnAverageLineNeedsTwoBars) {
  StillMotion still;
  UsageBarChart chart([](int) {});
  chart.resize(400, 200);
  UsageBarChart::Inputs inputs;
  inputs.buckets = days(QDate(2025, 3, 3), {5 * kMB});
  chart.setInputs(inputs);
  EXPECT_FALSE(chart.painter().showsAverage());
  inputs.buckets = days(QDate(2025, 3, 3), {5 * kMB, 3 * kMB});
  chart.setInputs(inputs);
  EXPECT_TRUE(chart.painter().showsAverage());
  chart.setInputs({});
  EXPECT_TRUE(chart.isHidden()) << "no buckets take no space";
}

TEST(UsageBarChart, NewValuesGlideAndANewBarCountGrowsAfresh) {
  UsageBarChart chart([](int) {});
  chart.resize(400, 200);
  UsageBarChart::Inputs inputs;
  inputs.buckets = days(QDate(2025, 3, 1), std::vector<std::int64_t>(31, kMB));
  chart.setInputs(inputs);
  EXPECT_EQ(chart.animationMs(), UsageBarChart::kGrowMs);
  const std::vector<BarPair> start = chart.frameValues();
  EXPECT_EQ(start.front().total(), 0) << "growth starts from nothing";

  inputs.buckets[3].wifiRx = 3 * kMB;
  chart.setInputs(inputs);
  EXPECT_EQ(chart.animationMs(), UsageBarChart::kUpdateMs) << "same bars: an update";
  EXPECT_TRUE(chart.isAnimating());

  inputs.buckets = days(QDate(2025, 4, 1), std::vector<std::int64_t>(30, kMB));
  chart.setInputs(inputs);
  EXPECT_EQ(chart.animationMs(), UsageBarChart::kGrowMs) << "another number of days grows afresh";

  // Going from 30 to 31 bars would start a new growth; with motion reduced from here on, the
  // values must be final right after setInputs.
  StillMotion still;
  inputs.buckets = days(QDate(2025, 5, 1), std::vector<std::int64_t>(31, 2 * kMB));
  chart.setInputs(inputs);
  EXPECT_FALSE(chart.isAnimating());
  EXPECT_EQ(chart.frameValues().back().total(), 2 * kMB) << "at the final height at once";
}

TEST(UsageBarChart, BarsAreSelectedByClickAndKeyboard) {
  StillMotion still;
  std::vector<int> picked;
  UsageBarChart chart([&](int bar) { picked.push_back(bar); });
  chart.resize(400, 200);
  UsageBarChart::Inputs inputs;
  inputs.buckets = days(QDate(2025, 3, 3), std::vector<std::int64_t>(7, kMB));
  chart.setInputs(inputs);
  chart.show();
  QApplication::setActiveWindow(&chart);
  ASSERT_EQ(chart.strips().size(), 7);
  QTest::mouseClick(chart.strips()[2], Qt::LeftButton);
  chart.strips()[4]->setFocus();
  QTest::keyClick(chart.strips()[4], Qt::Key_Right);
  // Right moves focus from strip 4 to 5 without picking anything, and Return then picks. Asking
  // the chart for its focus widget, not for strip 5, shows that the focus really moved.
  QTest::keyClick(chart.focusWidget(), Qt::Key_Return);
  EXPECT_EQ(picked, std::vector<int>({2, 5}));
  EXPECT_EQ(chart.hovered(), std::optional<int>(5)) << "the focused bar shows its tooltip";
}

}  // namespace
