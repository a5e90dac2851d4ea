#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/data/speed_test_result.h"

// CSV text (RFC 4180: comma-separated, CRLF line ends, a header row, fields quoted when they hold a
// comma, a quote or a line break) for usage rows and speed-test results. The command line and the
// window's "Export CSV…" write the same columns through these functions.
namespace csv {

// One field, quoted when it needs to be.
QString field(const QString& text);
// One field of text that came from outside (a server's city, an address, a network name). Text that a
// spreadsheet would run as a formula, beginning with "=", "+", "-", "@", a tab or a carriage return,
// is written quoted behind a "'" so that it shows as text. Numbers go through `field`: a negative
// number stays a number.
QString textField(const QString& text);
// One record with its line end, each field written by `field`.
QString record(const QStringList& fields);

// One usage row: a day ("2026-12-01"), an hour ("2026-12-01 07") or a month ("2026-12"), and its bytes.
// A count left out (by a filter on the network kind) is written as an empty field and not totalled.
struct UsageRow {
  QString period;
  std::optional<std::int64_t> wifiRx, wifiTx, mobileRx, mobileTx;

  // The sum of the counts present; a sum beyond 64 bits stops at the largest value.
  std::int64_t total() const;
};

// `periodColumn` names the first column: "day", "hour" or "month".
QString usage(const QString& periodColumn, const std::vector<UsageRow>& rows);
QString results(const QList<SpeedTestResult>& results);

// The columns of the results, in order; the command line's JSON uses them as keys.
const QStringList& resultColumns();
// A result's time as ISO 8601 with its offset from UTC, as in "2026-12-01T18:04:05.120+01:00".
QString isoTime(const QDateTime& time);
// Rates and times with a fixed number of decimals, never in exponent form.
QString mbps(double value);
QString ms(double value);

// Suggested file names.
QString usageFileName(QDate from, QDate to);
inline QString resultsFileName() { return QStringLiteral("tavelin-speed-tests.csv"); }

}  // namespace csv
