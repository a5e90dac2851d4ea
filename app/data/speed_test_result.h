#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// One stored speed-test result. Rates in Mbit/s (10^6 bits per second), ping and jitter in ms.
struct SpeedTestResult {
  std::optional<qint64> id;  // absent until the database has stored the result
  QDateTime time;            // local
  double download = 0;
  double upload = 0;
  double ping = 0;
  double jitter = 0;
  QString net;                    // the host's network type at the start of the test
  std::optional<QString> server;  // city of the serving data centre, or its code
  std::optional<QString> ip;      // our public address as the service saw it
  qint64 dataUsed = 0;            // bytes
  // Median latency (ms) while the download and while the upload ran; absent when not measured, so a
  // result written before they were measured is still whole without them.
  std::optional<double> loadedPingDown = std::nullopt;
  std::optional<double> loadedPingUp = std::nullopt;

  // Column name to value; "id" only when set; "server", "ip" and the loaded pings always, null when
  // absent.
  QVariantMap toRow() const;
  static SpeedTestResult fromRow(const QVariantMap& row);
  SpeedTestResult withId(qint64 newId) const;

  bool operator==(const SpeedTestResult&) const = default;
};
