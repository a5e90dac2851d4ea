#pragma once

#include "app/core/meter_channel.h"
#include "app/features/usage/usage_query.h"

// The data plan's allowance spread evenly over its cycle, in bytes per day, for the month view of the
// current cycle: the month that holds today while a plan is on. 0 for any other period.
double planPerDay(const PlanState& plan, const UsageQuery& query);
