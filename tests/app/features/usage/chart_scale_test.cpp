/*
 * Checks the arithmetic of a chart's byte axis without any window: the step, top and unit chosen
 * for a set of values, the outlier that is clipped, the rounding of steps and the text of the
 * labels. Each test walks a table of inputs with their expected results. The axis test also feeds
 * the scale's own ticks back into its labels, so it covers the whole path from values to text.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/features/usage/chart_scale.h"

namespace {

constexpr double KB = 1024;
constexpr double MB = KB * KB;
constexpr double GB = MB * KB;
constexpr double TB = GB * KB;
// An integer twin of MB: the byte values are std::int64_t, and a double within their braces would
// be a narrowing error.
constexpr std::int64_t mb = 1024 * 1024;

std::vector<std::string> tickLabels(const ChartScale& scale) {
  std::vector<std::string> labels;
  for (double tick : scale.ticks()) labels.push_back(scale.tickLabel(tick).toStdString());
  return labels;
}

}  // namespace

TEST(ChartScale, AxesForTypicalBars) {
  struct Row {
    const char* name;
    std::vector<std::int64_t> values;
    int lines;
    double step, top, unit;
    // The position of the clipped value in the list as given, not its size; empty when nothing is
    // clipped.
    std::optional<std::size_t> clipped;
    std::vector<std::string> labels;
  };
  // For {10, 20, 30, 70} and 3 lines, 70 is only 2.33 times 30, so it counts in full: 70 / 3 =
  // 23.3 rounds up to a step of 25, and three steps reach 75. In {10, 10, 10, 100} MB the largest
  // is ten times the second, so it is clipped and the axis ends at 15 MB. The 3000 in {100, 200,
  // 3000} stays although it is 15 times the second, as three values are too few.
  const Row rows[] = {
      {"no values", {}, 3, 0.5 * MB, MB, MB, std::nullopt, {"0", "0.5 MB", "1 MB"}},
      {"only zero and negative values", {0, 0, -5}, 3, 0.5 * MB, MB, MB, std::nullopt, {"0", "0.5 MB", "1 MB"}},
      {"kilobytes, too few values to clip",
       {100, 200, 3000},
       3,
       KB,
       3 * KB,
       KB,
       std::nullopt,
       {"0", "1 KB", "2 KB", "3 KB"}},
      {"hundreds of bytes", {100, 200, 300}, 3, 100, 300, 1, std::nullopt, {"0", "100 B", "200 B", "300 B"}},
      {"one outlier is clipped",
       {10 * mb, 10 * mb, 10 * mb, 100 * mb},
       3,
       5 * MB,
       15 * MB,
       MB,
       3,
       {"0", "5 MB", "10 MB", "15 MB"}},
      {"the clipped position counts zeros and follows the given order",
       {10 * mb, 100 * mb, 0, 10 * mb, 10 * mb},
       3,
       5 * MB,
       15 * MB,
       MB,
       1,
       {"0", "5 MB", "10 MB", "15 MB"}},
      {"not more than 2.5 times the second",
       {10, 20, 30, 70},
       3,
       25,
       75,
       1,
       std::nullopt,
       {"0", "25 B", "50 B", "75 B"}},
      {"a maximum on a step gets no extra step",
       {6 * mb},
       3,
       2 * MB,
       6 * MB,
       MB,
       std::nullopt,
       {"0", "2 MB", "4 MB", "6 MB"}},
      {"four lines", {1000}, 4, 250, 1000, 1, std::nullopt, {"0", "250 B", "500 B", "750 B", "1000 B"}},
      {"no lines counts as one", {300}, 0, 0.5 * KB, 0.5 * KB, KB, std::nullopt, {"0", "0.5 KB"}},
      {"gigabytes", {3 * mb * 1024, 1}, 3, GB, 3 * GB, GB, std::nullopt, {"0", "1 GB", "2 GB", "3 GB"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ChartScale scale = chartScale(row.values, row.lines);
    EXPECT_DOUBLE_EQ(scale.step, row.step);
    EXPECT_DOUBLE_EQ(scale.top, row.top);
    EXPECT_DOUBLE_EQ(scale.unit, row.unit);
    EXPECT_EQ(scale.clipped, row.clipped);
    EXPECT_EQ(tickLabels(scale), row.labels);
  }
}

TEST(ChartScale, NiceStepsAndTheirUnits) {
  struct Row {
    double target;
    double step, unit;
  };
  // The step is at least the target in each row: 1.5 gives 2 and 3 GB gives 5 GB, while 10 or 256
  // is already a step and stays. A target of 0 still gives 1, so the axis does not get a step of
  // zero.
  const Row rows[] = {
      {0, 1, 1},
      {1.5, 2, 1},
      {10, 10, 1},
      {100, 100, 1},
      {255, 256, KB},  // 500 B would cross into kilobytes: a quarter KB instead
      {256, 256, KB},
      {MB / 3, 0.5 * MB, MB},
      {255.9 * KB, 0.25 * MB, MB},
      {3 * GB, 5 * GB, GB},
      {1000 * TB, 1000 * TB, TB},  // no unit beyond TB
      {300 * TB, 500 * TB, TB},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    const auto [step, unit] = niceByteStep(row.target);
    EXPECT_DOUBLE_EQ(step, row.step);
    EXPECT_DOUBLE_EQ(unit, row.unit);
  }
}

TEST(ChartScale, TickLabelsAndUnitNames) {
  struct Row {
    double value, unit;
    const char* label;
  };
  // Zero and negative values lose their unit. Others have at most two decimals without trailing
  // zeros, so 1.2345 MB becomes "1.23 MB", while the zero of "10 MB" must stay.
  const Row rows[] = {
      {0, KB, "0"},
      {-3, KB, "0"},
      {256, KB, "0.25 KB"},
      {MB, MB, "1 MB"},
      {2.5 * GB, GB, "2.5 GB"},
      {10 * MB, MB, "10 MB"},
      {1.2345 * MB, MB, "1.23 MB"},
      {100, 1, "100 B"},
      {1500 * TB, TB, "1500 TB"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ChartScale{.unit = row.unit}.tickLabel(row.value).toStdString(), row.label);
  }

  // The index runs from 0 for bytes to 4 for TB. 1000 is no unit itself and counts as the next one
  // up, KB; values beyond TB stay at 4 and those below 1 at 0, so the index keeps within the known
  // units.
  const std::pair<double, int> units[] = {{1, 0},  {1000, 1},    {KB, 1},  {MB, 2}, {GB, 3},
                                          {TB, 4}, {TB * KB, 4}, {0.5, 0}, {0, 0}};
  for (const auto& [unit, index] : units) EXPECT_EQ(_unitIndex(unit), index) << unit;
}
