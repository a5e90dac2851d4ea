#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QDateTime>
#include <QString>

#include "engine/value.h"
#include "host/metering/traffic_counters.h"

// The bytes of one period. "wifi" is every counted interface that is not cellular (Wi‑Fi and
// Ethernet); "mobile" is cellular interfaces plus everything moved while the network is metered.
struct Usage {
  std::int64_t wifiRx = 0;
  std::int64_t wifiTx = 0;
  std::int64_t mobileRx = 0;
  std::int64_t mobileTx = 0;

  bool operator==(const Usage&) const = default;

  // The day usage map that crosses the channel.
  engine::Map toMap(const std::string& dayKey) const {
    return {{"day", dayKey}, {"wifiRx", wifiRx}, {"wifiTx", wifiTx}, {"mobileRx", mobileRx}, {"mobileTx", mobileTx}};
  }
};

// The stored baseline: the previous sample's reading, its boot and its wall-clock time.
struct UsageSnapshot {
  Counters counters;  // `wide` is always false when read back
  BootId boot;
  std::optional<QDateTime> at;
};

// `date` in local time with a date pattern such as "yyyy-MM-dd", in the POSIX English locale: the keys
// of the daily and hourly rows.
std::string usageKey(const QDateTime& date, const QString& pattern);
inline std::string usageDayKey(const QDateTime& date) { return usageKey(date, "yyyy-MM-dd"); }
inline std::string usageHourKey(const QDateTime& date) { return usageKey(date, "yyyy-MM-dd HH"); }
