// The data plan's arithmetic and its warning record on a real usage file: billing cycles in local
// dates (short months, leap years, New Year, clock changes), the warning levels, which traffic counts,
// and each level given once per cycle across restarts and a clock set back. Runs with TZ set to
// Europe/Berlin, so the clock changes of 2024 fall on 31 March and 27 October.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "host/metering/data_plan.h"
#include "host/metering/plan_record.h"
#include "host/metering/usage_store.h"
#include "tests/host/metering/sqlite_rows.h"

namespace {

QDate day(const char* text) { return QDate::fromString(text, "yyyy-MM-dd"); }
QDate localDay(const char* moment) { return QDateTime::fromString(moment, Qt::ISODate).toLocalTime().date(); }

TEST(PlanCycle, FollowsTheResetDayInLocalDates) {
  struct Case {
    const char* what;
    QDate today;
    int resetDay;
    const char* first;
    const char* next;
  };
  const Case cases[] = {
      {"reset day 31 in February", day("2023-02-15"), 31, "2023-01-31", "2023-02-28"},
      {"reset day 31 on February's last day", day("2023-02-28"), 31, "2023-02-28", "2023-03-31"},
      {"reset day 31 in a leap February", day("2024-02-28"), 31, "2024-01-31", "2024-02-29"},
      {"reset day 31 on a leap day", day("2024-02-29"), 31, "2024-02-29", "2024-03-31"},
      {"reset day 30 in April", day("2024-04-30"), 30, "2024-04-30", "2024-05-30"},
      {"a cycle across New Year", day("2024-12-31"), 15, "2024-12-15", "2025-01-15"},
      {"the same cycle after New Year", day("2025-01-14"), 15, "2024-12-15", "2025-01-15"},
      {"the first of the month", day("2024-03-01"), 1, "2024-03-01", "2024-04-01"},
      {"a reset day outside 1–31 counts as 1", day("2024-03-20"), 0, "2024-03-01", "2024-04-01"},
      // 02:00 CET jumps to 03:00 CEST: the hour before and after are on the same cycle day.
      {"just before the spring change", localDay("2024-03-31T00:59:59Z"), 31, "2024-03-31", "2024-04-30"},
      {"just after the spring change", localDay("2024-03-31T01:00:00Z"), 31, "2024-03-31", "2024-04-30"},
      {"the evening before the spring change", localDay("2024-03-30T22:59:59Z"), 31, "2024-02-29", "2024-03-31"},
      // 03:00 CEST falls back to 02:00 CET: the repeated hour stays on the cycle's first day.
      {"the first 02:30 of the autumn change", localDay("2024-10-27T00:30:00Z"), 27, "2024-10-27", "2024-11-27"},
      {"the second 02:30 of the autumn change", localDay("2024-10-27T01:30:00Z"), 27, "2024-10-27", "2024-11-27"},
      {"the last second before the autumn cycle", localDay("2024-10-26T21:59:59Z"), 27, "2024-09-27", "2024-10-27"},
  };
  for (const Case& c : cases) {
    const PlanCycle cycle = planCycle(c.today, c.resetDay);
    EXPECT_EQ(cycle.first, day(c.first)) << c.what;
    EXPECT_EQ(cycle.next, day(c.next)) << c.what;
  }
}

TEST(PlanLevel, IsTheHighestLevelReachedExactlyAtItsBoundary) {
  constexpr std::int64_t allowance = 10'000'000;
  struct Case {
    std::int64_t used, allowance;
    int level;
  };
  const Case cases[] = {
      {0, allowance, 0},
      {7'499'999, allowance, 0},
      {7'500'000, allowance, 75},
      {8'999'999, allowance, 75},
      {9'000'000, allowance, 90},
      {9'999'999, allowance, 90},
      {10'000'000, allowance, 100},
      {130'000'000, allowance, 100},
      {std::numeric_limits<std::int64_t>::max(), DataPlan::largest, 100},  // no overflow on the way
      {1'000, 0, 0},                                                       // no plan, no level
  };
  for (const Case& c : cases) EXPECT_EQ(planLevel(c.used, c.allowance), c.level) << c.used << " of " << c.allowance;
}

TEST(PlanScope, MobileCountsOnlyMobileDataAndHotspot) {
  const Usage usage{1000, 200, 30, 4};
  EXPECT_EQ(countedBytes(usage, PlanScope::mobile), 34);
  EXPECT_EQ(countedBytes(usage, PlanScope::all), 1234);
  EXPECT_EQ(planScopeFrom("mobile"), PlanScope::mobile);
  EXPECT_EQ(planScopeFrom("all"), PlanScope::all);
  EXPECT_EQ(planScopeFrom("Mobile"), std::nullopt);
}

// Each step adds traffic (bytes on a day, mobile or Wi‑Fi), sets the plan and the local date, then
// checks as the host does after a sample. Every check opens the file anew, as after a restart.
TEST(PlanRecord, GivesEachLevelOncePerCycle) {
  constexpr std::int64_t mb = 1 << 20;
  struct Step {
    const char* what;
    const char* bookedOn;
    std::int64_t mobile, wifi;
    std::int64_t allowance;
    PlanScope scope;
    const char* today;
    std::optional<int> give;
    int level;
  };
  const auto mobile = PlanScope::mobile;
  const Step steps[] = {
      {"below the first level", "2024-03-05", 7 * mb, 0, 10 * mb, mobile, "2024-03-05", std::nullopt, 0},
      {"crossing 75 %", "2024-03-05", mb / 2, 0, 10 * mb, mobile, "2024-03-05", 75, 75},
      {"the same usage after a restart", "2024-03-05", 0, 0, 10 * mb, mobile, "2024-03-05", std::nullopt, 75},
      {"crossing 90 % and 100 % in one sample", "2024-03-06", 3 * mb, 0, 10 * mb, mobile, "2024-03-06", 100, 100},
      {"Wi‑Fi traffic does not count", "2024-03-06", 0, 500 * mb, 10 * mb, mobile, "2024-03-06", std::nullopt, 100},
      {"clock set back within the cycle", "2024-03-02", mb, 0, 10 * mb, mobile, "2024-03-02", std::nullopt, 100},
      {"clock set back across the cycle start", "2024-02-28", 0, 0, 10 * mb, mobile, "2024-02-28", std::nullopt, 0},
      {"and forward again", "2024-03-07", 0, 0, 10 * mb, mobile, "2024-03-07", std::nullopt, 100},
      {"allowance raised above the usage", "2024-03-07", 0, 0, 20 * mb, mobile, "2024-03-07", std::nullopt, 0},
      {"a lower level available again", "2024-03-07", 7 * mb, 0, 20 * mb, mobile, "2024-03-07", 90, 90},
      {"a new cycle starts with none given", "2024-04-01", 0, 0, 20 * mb, mobile, "2024-04-01", std::nullopt, 0},
      {"all traffic counts under \"all\"", "2024-04-01", 0, 16 * mb, 20 * mb, PlanScope::all, "2024-04-01", 75, 75},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath("usage.sqlite");
  UsageStore store(path);
  for (const Step& s : steps) {
    store.addDaily(s.bookedOn, {s.wifi, 0, s.mobile, 0});
    const auto status = checkPlan(path, {s.allowance, 1, s.scope}, day(s.today));
    ASSERT_TRUE(status) << s.what;
    EXPECT_EQ(status->give, s.give) << s.what;
    EXPECT_EQ(status->level, s.level) << s.what;
  }
  // One record per cycle, keyed by its first day, holding the highest level given.
  EXPECT_EQ(sqliteRows(path, "SELECT day, level FROM alert_level ORDER BY day"),
            (std::vector<std::vector<std::string>>{{"2024-03-01", "90"}, {"2024-04-01", "75"}}));
}

TEST(PlanRecord, ReportsTheCycleUsageAndNothingWithoutAPlanOrAFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("usage.sqlite");
  UsageStore store(path);
  store.addDaily("2024-02-29", {0, 0, 100, 0});  // the day before the cycle
  store.addDaily("2024-03-31", {0, 0, 40, 2});   // its last day
  store.addDaily("2024-04-01", {0, 0, 500, 0});  // the next cycle's first day
  const auto status = checkPlan(path, {1000, 1, PlanScope::mobile}, day("2024-03-15"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->used, 42);
  EXPECT_EQ(status->cycle, (PlanCycle{day("2024-03-01"), day("2024-04-01")}));

  EXPECT_FALSE(checkPlan(path, {0, 1, PlanScope::mobile}, day("2024-03-15")));
  EXPECT_FALSE(checkPlan(dir.filePath("missing/usage.sqlite"), {1000, 1, PlanScope::all}, day("2024-03-15")));
}

}  // namespace
