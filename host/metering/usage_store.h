#pragma once

#include <optional>
#include <string>

#include <QDateTime>
#include <QString>

#include "engine/value.h"
#include "host/metering/traffic_counters.h"
#include "host/metering/usage.h"

// The host's data-usage history: bytes per day and per hour, split into Wi‑Fi/Ethernet and mobile,
// in one SQLite file. Every operation opens its own connection and closes it before returning.
// Failures leave the file as it was; only `clear` reports one (the user asked for it and is told),
// the others give zeros, an empty list or nothing.
//
// The meter service calls every operation on its one serial queue, so they never overlap in this
// process; another process holding the file is waited for up to 3 seconds.
class UsageStore {
 public:
  // The store at "usage.sqlite" in the application's data location.
  static UsageStore& shared();
  // The store at `url`, or at the default location when none is given.
  explicit UsageStore(std::optional<QString> url = std::nullopt);
  // Where the shared store keeps its file; nothing is created.
  static QString defaultPath();

  // Books the traffic since the previous sample under the day and hour of `now` (or of the previous
  // sample when that was on an earlier day) and returns today's totals; zeros on any failure.
  // `onHotspot`: everything moved since the previous sample counts as mobile.
  Usage sample(const QDateTime& now, bool onHotspot);
  // The same, with nothing instead of zeros when the sample failed.
  std::optional<Usage> trySample(const QDateTime& now, bool onHotspot);
  // The daily rows from `from` to `to` (day keys, inclusive), in day order, as maps
  // {"day", "wifiRx", "wifiTx", "mobileRx", "mobileTx"}; empty on any failure.
  engine::List range(const std::string& from, const std::string& to);
  // Deletes all daily and hourly usage and restarts the baseline from the counters now, in one
  // transaction. Nothing on success; on failure SQLite's message, and nothing was deleted.
  [[nodiscard]] std::optional<std::string> clear();
  // Adds `usage` to the daily row of `day` on its own connection; failures are ignored.
  void addDaily(const std::string& day, const Usage& usage);

  // The traffic between a baseline and a reading of the boot `boot`, `seconds` apart.
  static Usage delta(const UsageSnapshot& from, const Counters& to, const BootId& boot, double seconds);

  const QString url;

 private:
  static QString _defaultUrl();
};
