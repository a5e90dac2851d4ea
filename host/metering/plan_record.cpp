/*
 * Works out how far a data plan is used in its current cycle and which warning is due. checkPlan
 * sums the cycle's daily rows, turns the sum into a level and compares that with the level
 * recorded under the cycle's key. The reads and the write share one transaction.
 */
#include "host/metering/plan_record.h"

#include "host/metering/usage_db.h"

namespace {

std::string dayKey(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

std::int64_t cycleUsage(Db& db, const PlanCycle& cycle, PlanScope scope) {
  // The range is half-open: the first day of the next cycle is left out. Text comparison works
  // because yyyy-MM-dd keys sort in date order.
  auto rows = db.prepare(
      "SELECT coalesce(sum(wifi_rx), 0), coalesce(sum(wifi_tx), 0), coalesce(sum(mobile_rx), 0), "
      "coalesce(sum(mobile_tx), 0) FROM daily_usage "
      "WHERE day >= ? AND day < ?",
      {cycle.key(), dayKey(cycle.next)});
  if (!rows.step()) return 0;
  return countedBytes({rows.integer(0), rows.integer(1), rows.integer(2), rows.integer(3)}, scope);
}

int recordedLevel(Db& db, const std::string& key) {
  auto row = db.prepare("SELECT level FROM alert_level WHERE day = ?", {key});
  return row.step() ? static_cast<int>(row.integer(0)) : 0;
}

}  // namespace

std::optional<PlanStatus> checkPlan(const QString& url, const DataPlan& plan, const QDate& today) {
  if (!plan.active() || !today.isValid()) return std::nullopt;
  std::optional<Db> db;
  try {
    db.emplace(url);
    // Takes the write lock before the first read, so two processes cannot both see the old level
    // and both give the same warning.
    db->exec("BEGIN IMMEDIATE");
  } catch (const DbError&) {
    return std::nullopt;
  }
  try {
    PlanStatus status;
    status.plan = plan;
    status.cycle = planCycle(today, plan.resetDay);
    status.used = cycleUsage(*db, status.cycle, plan.scope);
    status.level = planLevel(status.used, plan.bytes);
    const int recorded = recordedLevel(*db, status.cycle.key());
    const PlanStep step = planStep(status.level, recorded);
    if (step.record != recorded)
      db->prepare(
            "INSERT INTO alert_level (day, level) VALUES (?, ?) ON CONFLICT(day) DO UPDATE SET level = excluded.level",
            {status.cycle.key(), std::int64_t{step.record}})
          .run();
    status.give = step.give;
    db->exec("COMMIT");
    return status;
  } catch (const DbError&) {
    // A failing rollback must not escape: the caller gets no status either way.
    try {
      db->exec("ROLLBACK");
    } catch (const DbError&) {
    }
    return std::nullopt;
  }
}
