#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "host/metering/data_plan.h"

// Checks a data plan against the usage file at `url`: sums the current cycle's counted bytes and
// keeps the cycle's record of the highest warning level given in the table alert_level (keyed by
// the cycle's first day), all in one transaction, so a level is given once per cycle however often
// the program restarts or the clock jumps. Nothing on any failure; the record is then left as it was.
std::optional<PlanStatus> checkPlan(const QString& url, const DataPlan& plan, const QDate& today);
