/*
 * Reads the stored speed-test results and formats them for the history command. The two steps are
 * separate: storedResults does the database work as a coroutine, and historyReport is a plain
 * function of the list it is given.
 */
#include "cli/history_command.h"

#include <QFileInfo>

#include "app/core/csv_export.h"
#include "app/data/history_db.h"
#include "cli/cli_errors.h"
#include "cli/result_text.h"

QCoro::Task<QList<SpeedTestResult>> storedResults(QString path) {
  if (!QFileInfo::exists(path)) co_return QList<SpeedTestResult>{};
  try {
    const std::shared_ptr<HistoryDb> db = co_await HistoryDb::open(path);
    // Awaited inside the try block, so a DatabaseError from the query is translated just like one
    // from opening.
    co_return co_await db->all();
  } catch (const DatabaseError& error) {
    throw CommandFailure("cannot read the speed-test history " + path + ": " + QString::fromUtf8(error.what()));
  }
}

// The list's order is kept as it is. Only the text form has a sentence for an empty list; JSON
// then gives "[]" and a newline.
QString historyReport(const QList<SpeedTestResult>& results, OutputFormat format) {
  switch (format) {
    case OutputFormat::csv:
      return csv::results(results);
    case OutputFormat::json: {
      QStringList objects;
      for (const SpeedTestResult& result : results) objects.append(resultJson(result));
      return json::array(objects) + u'\n';
    }
    case OutputFormat::text:
      break;
  }
  if (results.isEmpty()) return QStringLiteral("No speed tests saved yet.\n");
  QString text;
  for (const SpeedTestResult& result : results) text += resultLine(result) + u'\n';
  return text;
}
