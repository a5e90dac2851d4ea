#include "app/data/speed_test_result.h"

namespace {

QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

QVariant orNull(std::optional<double> number) { return number ? QVariant(*number) : QVariant(); }

std::optional<QString> optionalText(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toString();
}

// A row read from a table without the column has no key at all; both mean "not measured".
std::optional<double> optionalNumber(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toDouble();
}

}  // namespace

QVariantMap SpeedTestResult::toRow() const {
  QVariantMap row{
      {"ts", QVariant::fromValue<qint64>(time.toMSecsSinceEpoch())},
      {"download", download},
      {"upload", upload},
      {"ping", ping},
      {"jitter", jitter},
      {"net", net},
      {"server", orNull(server)},
      {"ip", orNull(ip)},
      {"data_used", QVariant::fromValue<qint64>(dataUsed)},
      {"loaded_ping_down", orNull(loadedPingDown)},
      {"loaded_ping_up", orNull(loadedPingUp)},
  };
  if (id) row.insert("id", QVariant::fromValue<qint64>(*id));
  return row;
}

SpeedTestResult SpeedTestResult::fromRow(const QVariantMap& row) {
  SpeedTestResult result;
  if (const QVariant id = row.value("id"); !id.isNull()) result.id = id.toLongLong();
  result.time = QDateTime::fromMSecsSinceEpoch(row.value("ts").toLongLong());
  result.download = row.value("download").toDouble();
  result.upload = row.value("upload").toDouble();
  result.ping = row.value("ping").toDouble();
  result.jitter = row.value("jitter").toDouble();
  result.net = row.value("net").toString();
  result.server = optionalText(row.value("server"));
  result.ip = optionalText(row.value("ip"));
  result.dataUsed = row.value("data_used").toLongLong();
  result.loadedPingDown = optionalNumber(row.value("loaded_ping_down"));
  result.loadedPingUp = optionalNumber(row.value("loaded_ping_up"));
  return result;
}

SpeedTestResult SpeedTestResult::withId(qint64 newId) const {
  SpeedTestResult copy = *this;
  copy.id = newId;
  return copy;
}
