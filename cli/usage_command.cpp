/*
 * Reports the metered usage of a span of days, by day or by hour. readRows fetches the whole span
 * into memory, and usageReport passes the rows to the CSV, JSON or table formatter. The JSON and
 * table forms keep the order in which the store returns the rows and add none for periods without
 * one.
 */
#include "cli/usage_command.h"

#include <vector>

#include <QFileInfo>

#include "app/core/csv_export.h"
#include "app/core/format.h"
#include "cli/cli_errors.h"
#include "cli/json_text.h"
#include "host/metering/usage_db.h"

namespace {

std::vector<csv::UsageRow> readRows(const UsageRequest& request, const QString& storePath) {
  // Checked before opening, so that a store that does not exist yet gets its own explanation
  // instead of a database error.
  if (!QFileInfo::exists(storePath))
    throw CommandFailure("no usage store at " + storePath + " (Tavelin has not metered anything for this user yet)");
  const QString from = request.from.toString(Qt::ISODate);
  const QString to = request.to.toString(Qt::ISODate);
  engine::List stored;
  try {
    // Read-only: a running Tavelin that is booking a sample waits at most for this one query.
    Db db(storePath, Db::Access::readOnly);
    // Hourly keys are the ISO date, a space and a two-digit hour. Adding " 00" to the first day
    // and " 23" to the last covers both days in full, so equal dates ask for that day's 24 hours.
    stored = request.hourly ? db.range(UsageTable::hourly, (from + " 00").toStdString(), (to + " 23").toStdString())
                            : db.range(UsageTable::daily, from.toStdString(), to.toStdString());
  } catch (const DbError& error) {
    throw CommandFailure("cannot read the usage store " + storePath + ": " + QString::fromStdString(error.message));
  }
  std::vector<csv::UsageRow> rows;
  rows.reserve(stored.size());
  for (const engine::Value& value : stored) {
    // The lookups below rely on each stored row being a map with all five keys. The period is
    // under "day" in hourly rows too.
    const engine::Map& row = *value.asMap();
    rows.push_back({QString::fromStdString(*row.find("day")->asString()), *row.find("wifiRx")->asInt(),
                    *row.find("wifiTx")->asInt(), *row.find("mobileRx")->asInt(), *row.find("mobileTx")->asInt()});
  }
  return rows;
}

QString asJson(const QString& periodKey, const std::vector<csv::UsageRow>& rows) {
  QStringList objects;
  for (const csv::UsageRow& row : rows) {
    // The counters are optional in UsageRow, but readRows sets all four, which is what allows them
    // to be dereferenced here and in asTable.
    objects.append(json::Object()
                       .add(periodKey, json::string(row.period))
                       .add("wifiRx", json::integer(*row.wifiRx))
                       .add("wifiTx", json::integer(*row.wifiTx))
                       .add("mobileRx", json::integer(*row.mobileRx))
                       .add("mobileTx", json::integer(*row.mobileTx))
                       .add("total", json::integer(row.total()))
                       .text());
  }
  return json::array(objects) + u'\n';
}

QString asTable(const QString& periodKey, const std::vector<csv::UsageRow>& rows) {
  // A day such as yyyy-MM-dd takes 10 characters and an hour 13, so either width leaves two spaces
  // after the period.
  const int periodWidth = periodKey == QLatin1String("hour") ? 15 : 12;
  const auto line = [periodWidth](const QString& period, const QStringList& values) {
    QString text = period.leftJustified(periodWidth);
    for (const QString& v : values) text += v.rightJustified(15);
    return text + u'\n';
  };
  QString text = line(
      periodKey == QLatin1String("hour") ? "Hour" : "Day",
      {QStringLiteral("Wi\u2011Fi/Eth Rx"), QStringLiteral("Wi\u2011Fi/Eth Tx"), "Mobile Rx", "Mobile Tx", "Total"});
  // Display sums only, so doubles are exact enough and cannot overflow.
  double sums[5] = {};
  for (const csv::UsageRow& row : rows) {
    // The order must match the header's columns, because cells and sums are paired with them by
    // position alone.
    const double values[5] = {double(*row.wifiRx), double(*row.wifiTx), double(*row.mobileRx), double(*row.mobileTx),
                              double(row.total())};
    QStringList cells;
    for (int i = 0; i < 5; ++i) {
      // Adds the unrounded bytes rather than the formatted cells, so the Total row can differ
      // slightly from the sum of the figures shown.
      sums[i] += values[i];
      cells.append(formatBytes(values[i]));
    }
    text += line(row.period, cells);
  }
  // The header is still printed, followed by this sentence instead of a Total row of zeros.
  if (rows.empty()) return text + "No usage recorded in this period.\n";
  QStringList totals;
  for (const double sum : sums) totals.append(formatBytes(sum));
  return text + line("Total", totals);
}

}  // namespace

QString usageReport(const UsageRequest& request, const QString& storePath) {
  const std::vector<csv::UsageRow> rows = readRows(request, storePath);
  // The key follows the same flag that chose the table in readRows; it names the period in CSV and
  // JSON and sets the table's heading and width.
  const QString periodKey = request.hourly ? QStringLiteral("hour") : QStringLiteral("day");
  switch (request.format) {
    case OutputFormat::csv:
      return csv::usage(periodKey, rows);
    case OutputFormat::json:
      return asJson(periodKey, rows);
    case OutputFormat::text:
      break;
  }
  return asTable(periodKey, rows);
}
