// The data plan's pace on the Live page: the share used, the days left, the usage projected to the
// cycle's end at the average daily rate so far, and the day the allowance runs out at that pace.
#include <gtest/gtest.h>

#include "app/core/meter_channel.h"
#include "app/features/live/plan_pace.h"

namespace {

QDate day(const char* text) { return QDate::fromString(text, "yyyy-MM-dd"); }

TEST(PlanPace, ProjectsTheCycleAtItsAverageDailyRate) {
  constexpr std::int64_t gb = std::int64_t{1} << 30;
  struct Case {
    const char* what;
    std::int64_t used;
    const char* today;
    int daysLeft;
    std::int64_t projected;
    std::optional<QDate> runsOut;
  };
  // A 10 GB plan over March 2024 (31 days).
  const Case cases[] = {
      {"nothing used", 0, "2024-03-10", 22, 0, std::nullopt},
      {"on pace to stay inside", 2 * gb, "2024-03-10", 22, 2 * gb * 31 / 10, std::nullopt},
      {"running out on the 20th", 5 * gb, "2024-03-10", 22, 5 * gb * 31 / 10, day("2024-03-20")},
      {"the first day", gb, "2024-03-01", 31, 31 * gb, day("2024-03-10")},
      {"the last day counts as one left", 9 * gb, "2024-03-31", 1, 9 * gb, std::nullopt},
      {"already used up: no date ahead", 13 * gb, "2024-03-15", 17, 13 * gb * 31 / 15, std::nullopt},
  };
  for (const Case& c : cases) {
    const PlanState plan{10 * gb, day("2024-03-01"), day("2024-04-01"), c.used, 0};
    const PlanPace pace = planPace(plan, day(c.today));
    EXPECT_DOUBLE_EQ(pace.share, double(c.used) / double(10 * gb)) << c.what;
    EXPECT_EQ(pace.daysLeft, c.daysLeft) << c.what;
    EXPECT_NEAR(double(pace.projected), double(c.projected), 1) << c.what;
    EXPECT_EQ(pace.runsOut, c.runsOut) << c.what;
  }
}

TEST(PlanState, AReplyWithoutACycleIsNoPlan) {
  EXPECT_FALSE(PlanState::fromMap({{"planBytes", 0}}).active());
  EXPECT_FALSE(PlanState::fromMap({{"planBytes", 100}}).active());
  const PlanState plan = PlanState::fromMap(
      {{"planBytes", 100}, {"cycleStart", "2024-03-01"}, {"cycleEnd", "2024-04-01"}, {"used", 40}, {"level", 0}});
  EXPECT_EQ(plan, (PlanState{100, day("2024-03-01"), day("2024-04-01"), 40, 0}));
}

}  // namespace
