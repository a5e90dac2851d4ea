#pragma once

#include <QString>

#include "host/metering/data_plan.h"

// The data plan's texts on the host: the tray menu's line and the warning notification.
namespace PlanText {

// An amount as the tray menu writes it, without trailing zeros: "7.2 GB", "10 GB".
QString amount(long long bytes);
// "Plan: 7.2 GB of 10 GB".
QString menuLine(const PlanStatus& status);

struct Warning {
  QString summary;
  QString body;
};
// The notification for the level `status.give` (or, without one, the level reached).
Warning warning(const PlanStatus& status);

}  // namespace PlanText
