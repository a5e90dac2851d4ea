/*
 * Builds CSV text in memory from usage rows and speed-test results. Both exports start with a
 * header from record and then add one line per row. Row values are first written one by one,
 * numbers through field and outside text through textField, and then joined by line. Anything
 * passed to line must therefore be escaped already, while record escapes what it is given.
 */
#include "app/core/csv_export.h"

#include <limits>

namespace csv {

namespace {

const QString lineEnd = QStringLiteral("\r\n");

QString count(const std::optional<std::int64_t>& value) { return value ? QString::number(*value) : QString(); }

QString optionalText(const std::optional<QString>& text) { return text.value_or(QString()); }

QString optionalMs(const std::optional<double>& value) { return value ? ms(*value) : QString(); }

// The empty check comes first because front() needs at least one character.
bool startsFormula(const QString& text) {
  static const QString formulaStarts = QStringLiteral("=+-@\t\r");
  return !text.isEmpty() && formulaStarts.contains(text.front());
}

// Fields already written, joined into one record.
QString line(const QStringList& written) { return written.join(u',') + lineEnd; }

}  // namespace

QString field(const QString& text) {
  const bool quoted = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
  if (!quoted) return text;
  QString escaped = text;
  // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
  // too: a"b becomes "a""b".
  escaped.replace(u'"', QStringLiteral("\"\""));
  return u'"' + escaped + u'"';
}

QString textField(const QString& text) {
  if (!startsFormula(text)) return field(text);
  // The apostrophe goes inside the quotes, so =A"B becomes "'=A""B".
  QString escaped = u'\'' + text;
  escaped.replace(u'"', QStringLiteral("\"\""));
  return u'"' + escaped + u'"';
}

QString record(const QStringList& fields) {
  QStringList quoted;
  quoted.reserve(fields.size());
  for (const QString& f : fields) quoted.append(field(f));
  return line(quoted);
}

std::int64_t UsageRow::total() const {
  std::int64_t sum = 0;
  for (const auto& part : {wifiRx, wifiTx, mobileRx, mobileTx}) {
    // The builtin returns true when the sum does not fit. With wifiRx at the largest value and
    // wifiTx at 1, the second addition overflows and the largest value is returned at once.
    if (part && __builtin_add_overflow(sum, *part, &sum)) return std::numeric_limits<std::int64_t>::max();
  }
  return sum;
}

QString usage(const QString& periodColumn, const std::vector<UsageRow>& rows) {
  QString text = record({periodColumn, "wifiRx", "wifiTx", "mobileRx", "mobileTx", "total"});
  for (const UsageRow& row : rows) {
    // Joined by line, not record: the fields are written already, and record would quote a quoted
    // period a second time.
    text += line({textField(row.period), field(count(row.wifiRx)), field(count(row.wifiTx)), field(count(row.mobileRx)),
                  field(count(row.mobileTx)), field(QString::number(row.total()))});
  }
  return text;
}

const QStringList& resultColumns() {
  // This order must match the order in which results writes its values, since nothing else ties a
  // value to its column.
  static const QStringList columns{"id",           "time",   "ping", "jitter",  "download", "upload", "loadedPingDown",
                                   "loadedPingUp", "server", "ip",   "network", "dataUsed"};
  return columns;
}

QString results(const QList<SpeedTestResult>& results) {
  QString text = record(resultColumns());
  for (const SpeedTestResult& r : results) {
    const QStringList numbers{r.id ? QString::number(*r.id) : QString(),
                              isoTime(r.time),
                              ms(r.ping),
                              ms(r.jitter),
                              mbps(r.download),
                              mbps(r.upload),
                              optionalMs(r.loadedPingDown),
                              optionalMs(r.loadedPingUp)};
    QStringList written;
    for (const QString& number : numbers) written.append(field(number));
    written << textField(optionalText(r.server)) << textField(optionalText(r.ip)) << textField(r.net)
            << field(QString::number(r.dataUsed));
    text += line(written);
  }
  return text;
}

QString isoTime(const QDateTime& time) {
  // Qt adds the offset to ISO text only for a time that carries one; a plain local time would
  // print without it.
  return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// QString::number uses the C locale, so the decimal sign is a point and cannot clash with the
// comma between fields.
QString mbps(double value) { return QString::number(value, 'f', 2); }

QString ms(double value) { return QString::number(value, 'f', 3); }

QString usageFileName(QDate from, QDate to) {
  return QStringLiteral("tavelin-usage-%1-to-%2.csv").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
}

}  // namespace csv
