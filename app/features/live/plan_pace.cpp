#include "app/features/live/plan_pace.h"

#include <algorithm>
#include <cmath>

PlanPace planPace(const PlanState& plan, const QDate& today) {
  PlanPace pace;
  if (!plan.active()) return pace;
  pace.share = double(plan.used) / double(plan.allowance);
  const QDate day = std::clamp(today, plan.cycleStart, plan.cycleEnd.addDays(-1));
  pace.daysLeft = int(day.daysTo(plan.cycleEnd));
  const double daysSoFar = double(plan.cycleStart.daysTo(day) + 1);
  const double perDay = double(plan.used) / daysSoFar;
  pace.projected = std::llround(perDay * double(plan.cycleStart.daysTo(plan.cycleEnd)));
  if (perDay > 0 && plan.used < plan.allowance) {
    // The allowance is gone at the end of the day on which the running total reaches it.
    const QDate out = plan.cycleStart.addDays(qint64(std::ceil(double(plan.allowance) / perDay)) - 1);
    if (out < plan.cycleEnd) pace.runsOut = out;
  }
  return pace;
}
