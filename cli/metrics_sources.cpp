#include "cli/metrics_sources.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include "cli/cli_errors.h"
#include "engine/preferences_store.h"
#include "host/metering/usage_db.h"

namespace {

using Clock = std::chrono::steady_clock;

// SQLite's own busy wait sleeps longer and longer between its tries, up to 100 ms, and a writer that
// commits back to back can hold the lock at every one of them. Trying every millisecond for the same
// 3 seconds finds the gaps between its transactions.
constexpr auto busyWait = std::chrono::seconds(3);

int retrySoon(void* context, int tries) {
  auto& deadline = *static_cast<Clock::time_point*>(context);
  if (tries == 0) deadline = Clock::now() + busyWait;
  if (Clock::now() >= deadline) return 0;
  sqlite3_sleep(1);
  return 1;
}

// A file opened read-only the way `usage` opens the usage store, waiting for a writer as above.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const QString& path) : db(path, Db::Access::readOnly) {
    sqlite3_busy_handler(db.handle, retrySoon, &deadline);
  }
  Db db;

 private:
  Clock::time_point deadline;
};

// The plan as the host reads it from its preferences; nothing when none is set.
std::optional<DataPlan> configuredPlan(const QString& path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly))
    throw CommandFailure("cannot read Tavelin's settings " + path + ": " + file.errorString());
  QJsonParseError error{};
  if (!QJsonDocument::fromJson(file.readAll(), &error).isObject())
    throw CommandFailure("cannot read Tavelin's settings " + path + ": " +
                         (error.error != QJsonParseError::NoError ? error.errorString() : "not a JSON object"));
  // The store copies a file it cannot parse aside; this one parses, so the store only reads it.
  const engine::PreferencesStore preferences(path);
  DataPlan plan;
  if (const auto bytes = preferences.get("meter.planBytes"); bytes && bytes->isNumber())
    plan.bytes = std::clamp<std::int64_t>(bytes->intOr(0), 0, DataPlan::largest);
  if (const auto day = preferences.get("meter.planResetDay"); day && day->isNumber())
    plan.resetDay = int(day->intOr(1));
  plan.scope = planScopeFrom(QString::fromStdString(preferences.getString("meter.planScope").value_or("")))
                   .value_or(PlanScope::mobile);
  if (!plan.active()) return std::nullopt;
  return plan;
}

std::string dayKey(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// The daily rows' sums; SQLite adds 64-bit integers exactly and fails rather than overflow.
Usage sums(Db& db, const std::string& where, const engine::List& arguments) {
  auto row = db.prepare(
      "SELECT coalesce(sum(wifi_rx), 0), coalesce(sum(wifi_tx), 0), coalesce(sum(mobile_rx), 0), "
      "coalesce(sum(mobile_tx), 0) FROM daily_usage" +
          where,
      arguments);
  if (!row.step()) return {};
  return {row.integer(0), row.integer(1), row.integer(2), row.integer(3)};
}

// Everything the usage store holds and, with a plan, the bytes of its current cycle, from one read
// transaction so the two agree.
void readUsage(const QString& path, TavelinFigures& figures, const std::optional<DataPlan>& plan, const QDate& today) {
  std::optional<PlanStatus> status;
  if (plan) {
    status.emplace();
    status->plan = *plan;
    status->cycle = planCycle(today, plan->resetDay);
  }
  if (QFileInfo::exists(path)) {
    try {
      ReadOnlyFile file(path);
      Db& db = file.db;
      db.exec("BEGIN");
      figures.usage = sums(db, "", {});
      if (status) {
        const Usage cycle = sums(db, " WHERE day >= ? AND day < ?", {status->cycle.key(), dayKey(status->cycle.next)});
        status->used = countedBytes(cycle, plan->scope);
      }
      db.exec("COMMIT");
    } catch (const DbError& error) {
      throw CommandFailure("cannot read the usage store " + path + ": " + QString::fromStdString(error.message));
    }
  }
  if (status) status->level = planLevel(status->used, status->plan.bytes);
  figures.plan = status;
}

std::optional<SpeedTestResult> newestResult(const QString& path) {
  if (!QFileInfo::exists(path)) return std::nullopt;
  try {
    ReadOnlyFile file(path);
    Db& db = file.db;
    db.exec("BEGIN");
    // A file from before the loaded pings were measured lacks their columns.
    QStringList columns;
    for (auto info = db.prepare("PRAGMA table_info(tests)"); info.step();)
      columns.append(QString::fromStdString(info.text(1).value_or("")));
    const auto loaded = [&columns](const QString& name) {
      const QString column = columns.contains(name) ? name : QStringLiteral("NULL");
      return column + ", " + column + " IS NULL";
    };
    auto row = db.prepare(("SELECT ts, download, upload, ping, jitter, " + loaded("loaded_ping_down") + ", " +
                           loaded("loaded_ping_up") + " FROM tests ORDER BY ts DESC, id DESC LIMIT 1")
                              .toStdString());
    if (!row.step()) return std::nullopt;
    SpeedTestResult result;
    result.time = QDateTime::fromMSecsSinceEpoch(row.integer(0));
    result.download = row.real(1);
    result.upload = row.real(2);
    result.ping = row.real(3);
    result.jitter = row.real(4);
    if (row.integer(6) == 0) result.loadedPingDown = row.real(5);
    if (row.integer(8) == 0) result.loadedPingUp = row.real(7);
    return result;
  } catch (const DbError& error) {
    throw CommandFailure("cannot read the speed-test history " + path + ": " + QString::fromStdString(error.message));
  }
}

}  // namespace

TavelinFigures readFigures(const MetricsSources& sources, const QDate& today) {
  TavelinFigures figures;
  readUsage(sources.usageStore, figures, configuredPlan(sources.hostPreferences), today);
  figures.lastTest = newestResult(sources.history);
  return figures;
}
