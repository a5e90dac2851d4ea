#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QDate>
#include <QString>

#include "engine/value.h"
#include "host/metering/usage.h"

// A monthly data allowance: how much may be used per billing cycle, the day of the month the cycle
// starts on, and which traffic counts against it. Off while `bytes` is 0.
enum class PlanScope { mobile, all };

struct DataPlan {
  static constexpr std::int64_t largest = std::int64_t{1} << 50;  // 1 PB in binary units

  std::int64_t bytes = 0;
  int resetDay = 1;  // 1–31; in a shorter month a day past its end means its last day
  PlanScope scope = PlanScope::mobile;

  bool active() const { return bytes > 0; }
  bool operator==(const DataPlan&) const = default;
};

// "mobile" or "all"; nothing for any other text.
std::optional<PlanScope> planScopeFrom(const QString& name);
QString planScopeName(PlanScope scope);

// One billing cycle in local dates: from `first` up to, not including, `next`. Local dates keep a
// clock change from moving the cycle by an hour.
struct PlanCycle {
  QDate first;
  QDate next;

  // The key of the cycle's warning record: its first day as "yyyy-MM-dd".
  std::string key() const { return first.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }
  QDate last() const { return next.addDays(-1); }
  bool operator==(const PlanCycle&) const = default;
};

// The cycle that holds `day` for a plan resetting on `resetDay` (taken as 1 when outside 1–31).
PlanCycle planCycle(const QDate& day, int resetDay);

// The bytes of `usage` that count against a plan of `scope`: mobile data and hotspot only, or all.
std::int64_t countedBytes(const Usage& usage, PlanScope scope);

// The warning levels, in percent of the allowance.
inline constexpr int planLevels[] = {75, 90, 100};

// The highest warning level `used` has reached against `allowance`, 0 below the first; exact at the
// boundaries.
int planLevel(std::int64_t used, std::int64_t allowance);

// What to do with a cycle's record of the highest level given, now that usage stands at `reached`.
struct PlanStep {
  std::optional<int> give;  // the level to warn about now: only the highest newly reached one
  int record;               // the level to keep on record
};
// A level above the record is given and recorded. A level below it (the allowance was raised above
// the usage) lowers the record, so the levels in between can be given again.
PlanStep planStep(int reached, int recorded);

// A plan as it stands after a usage sample.
struct PlanStatus {
  DataPlan plan;
  PlanCycle cycle;
  std::int64_t used = 0;
  int level = 0;            // the highest level reached
  std::optional<int> give;  // a level to warn about, once
};

// The reply to the App's "getPlan": the plan, and with a check its cycle, usage and level.
engine::Map planMap(const DataPlan& plan, const std::optional<PlanStatus>& status);
