#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "app/data/speed_test_result.h"
#include "host/metering/data_plan.h"
#include "host/metering/usage.h"

// Where Tavelin keeps what the metrics report.
struct MetricsSources {
  QString usageStore;       // the host's usage.sqlite
  QString history;          // the speed-test results database
  QString hostPreferences;  // the host's preferences, which hold the data plan
};

// What Tavelin knows at one moment, read from its files without changing them.
struct TavelinFigures {
  Usage usage;  // every byte the usage store holds; zeros when nothing has been metered yet
  // The newest result, with its time, rates, ping, jitter and loaded pings; nothing before the first test.
  std::optional<SpeedTestResult> lastTest;
  std::optional<PlanStatus> plan;  // with the current cycle's usage; nothing when no plan is set
};

// Reads the figures. SQLite files are opened read-only and waited for at most SQLite's busy wait; a
// missing file means that part is empty. A file that cannot be read is a CommandFailure.
// `today` places the data plan's billing cycle.
TavelinFigures readFigures(const MetricsSources& sources, const QDate& today);
