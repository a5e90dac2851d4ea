/*
 * Spreads the allowance evenly over the cycle's days, provided that today lies in both the month
 * shown and the cycle.
 */
#include "app/features/usage/plan_line.h"

double planPerDay(const PlanState& plan, const UsageQuery& query) {
  if (!plan.active() || query.period() != UsagePeriod::month) return 0;
  const DateRange shown = query.range();
  const QDate today = query.today();
  // cycleEnd is exclusive: 1 June to 1 July counts 30 days.
  if (today < shown.start || today > shown.end || today < plan.cycleStart || today >= plan.cycleEnd) return 0;
  return double(plan.allowance) / double(plan.cycleStart.daysTo(plan.cycleEnd));
}
