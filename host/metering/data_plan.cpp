/*
 * Answers the questions of a data plan: which billing cycle a day falls in, how many bytes count,
 * which warning level they reach and whether to warn now. The functions keep no state and feed one
 * another: the sum from countedBytes is what planLevel takes as `used`, and its result is what
 * planStep takes as `reached`. The record planStep compares with is the caller's to keep.
 */
#include "host/metering/data_plan.h"

#include <algorithm>

#include "engine/meter_protocol.h"

namespace {

// Clamps a day past the month's end to its last day: 31 in February 2023 becomes 1 February plus
// 27 days, the 28th.
QDate dayInMonth(int year, int month, int day) {
  const QDate start(year, month, 1);
  return start.addDays(std::min(day, start.daysInMonth()) - 1);
}

}  // namespace

std::optional<PlanScope> planScopeFrom(const QString& name) {
  if (name == QLatin1String("mobile")) return PlanScope::mobile;
  if (name == QLatin1String("all")) return PlanScope::all;
  return std::nullopt;
}

QString planScopeName(PlanScope scope) {
  return scope == PlanScope::all ? QStringLiteral("all") : QStringLiteral("mobile");
}

PlanCycle planCycle(const QDate& day, int resetDay) {
  if (resetDay < 1 || resetDay > 31) resetDay = 1;
  QDate first = dayInMonth(day.year(), day.month(), resetDay);
  if (day < first) {
    const QDate previous = first.addMonths(-1);
    // Clamped again from resetDay, since addMonths keeps a day already shortened: for 29 April and
    // resetDay 31, `first` is 30 April and `previous` 30 March, but the cycle began on 31 March.
    first = dayInMonth(previous.year(), previous.month(), resetDay);
  }
  const QDate following = QDate(first.year(), first.month(), 1).addMonths(1);
  return {first, dayInMonth(following.year(), following.month(), resetDay)};
}

std::int64_t countedBytes(const Usage& usage, PlanScope scope) {
  const std::int64_t mobile = usage.mobileRx + usage.mobileTx;
  return scope == PlanScope::all ? mobile + usage.wifiRx + usage.wifiTx : mobile;
}

int planLevel(std::int64_t used, std::int64_t allowance) {
  // Without an allowance no level can be reached, and every level's product below would be met at
  // zero usage.
  if (allowance <= 0) return 0;
  int reached = 0;
  // The levels ascend, so the last one met is the highest. With 899 of 1000 used, 89900 passes
  // 75000 but not 90000, which gives 75. The 128-bit products cannot overflow.
  for (const int level : planLevels)
    if (static_cast<__int128>(used) * 100 >= static_cast<__int128>(allowance) * level) reached = level;
  return reached;
}

PlanStep planStep(int reached, int recorded) {
  if (reached > recorded) return {reached, reached};
  return {std::nullopt, reached};
}

engine::Map planMap(const DataPlan& plan, const std::optional<PlanStatus>& status) {
  namespace c = meter_protocol::config;
  namespace p = meter_protocol::plan;
  if (!plan.active()) return {{c::planBytes, std::int64_t{0}}};
  engine::Map map{{c::planBytes, plan.bytes},
                  {c::planResetDay, std::int64_t{plan.resetDay}},
                  {c::planScope, planScopeName(plan.scope)}};
  if (!status) return map;
  const auto key = [](const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); };
  map.appendNew(p::cycleStart, key(status->cycle.first));
  map.appendNew(p::cycleEnd, key(status->cycle.next));
  map.appendNew(p::used, status->used);
  map.appendNew(p::level, std::int64_t{status->level});
  return map;
}
