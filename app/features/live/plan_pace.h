#pragma once

#include <cstdint>
#include <optional>

#include <QDate>

#include "app/core/meter_channel.h"

// Where the data plan is heading: the share used, the days left, and the usage projected to the
// cycle's end at the cycle's average daily rate so far.
struct PlanPace {
  double share = 0;              // used ÷ allowance
  int daysLeft = 0;              // today included
  std::int64_t projected = 0;    // bytes by the cycle's end at this pace
  std::optional<QDate> runsOut;  // the day the allowance runs out at this pace, when still ahead in the cycle
};

PlanPace planPace(const PlanState& plan, const QDate& today);
