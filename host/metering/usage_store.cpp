#include "host/metering/usage_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "host/metering/usage_db.h"

namespace {

constexpr double sameBootSlack = 60;  // seconds two boot times may differ and still be one boot
constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();

std::int64_t capped(std::uint64_t step) { return static_cast<std::int64_t>(std::min(step, largest)); }

std::int64_t plus(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

// Whether the baseline belongs to the same boot as the reading, so its counters are comparable.
bool sameBoot(const BootId& baseline, const BootId& now) {
  if (baseline.session) return now.session == baseline.session;
  return std::abs(static_cast<double>(now.time) - static_cast<double>(baseline.time)) <= sameBootSlack;
}

// An empty reading that is not wide: the interface list could not be read at all.
bool failedReading(const Counters& reading) { return reading.ifaces.empty() && !reading.wide; }

}  // namespace

UsageStore& UsageStore::shared() {
  static UsageStore store;
  return store;
}

UsageStore::UsageStore(std::optional<QString> url) : url(url ? *url : _defaultUrl()) {}

QString UsageStore::defaultPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("usage.sqlite");
}

QString UsageStore::_defaultUrl() {
  const QString path = defaultPath();
  QDir().mkpath(QFileInfo(path).absolutePath());  // a failure shows when the file is opened
  return path;
}

Usage UsageStore::delta(const UsageSnapshot& from, const Counters& to, const BootId& boot, double seconds) {
  const bool comparable = sameBoot(from.boot, boot);
  if (comparable && from.counters.ifaces.empty()) return {};
  const Counters base = comparable ? from.counters : Counters{};
  const auto& prefixes = InterfacePrefixes::platform();
  Usage usage;
  for (const auto& [name, now] : to.ifaces) {
    if (!to.counts(name, base)) continue;
    IfaceBytes step = now;  // an interface new to this boot counts all it moved
    if (const auto before = base.ifaces.find(name); before != base.ifaces.end()) {
      step.rx = TrafficCounters::counterStep(before->second.rx, now.rx, to.wide, seconds);
      step.tx = TrafficCounters::counterStep(before->second.tx, now.tx, to.wide, seconds);
    }
    const bool mobile = prefixes.isMobile(name);
    auto& rx = mobile ? usage.mobileRx : usage.wifiRx;
    auto& tx = mobile ? usage.mobileTx : usage.wifiTx;
    rx = plus(rx, capped(step.rx));
    tx = plus(tx, capped(step.tx));
  }
  return usage;
}

Usage UsageStore::sample(const QDateTime& now, bool onHotspot) { return trySample(now, onHotspot).value_or(Usage{}); }

std::optional<Usage> UsageStore::trySample(const QDateTime& now, bool onHotspot) {
  const std::string today = usageDayKey(now);
  std::optional<Db> db;
  try {
    db.emplace(url);
    db->exec("BEGIN IMMEDIATE");
  } catch (const DbError&) {
    return std::nullopt;
  }
  try {
    const Counters reading = TrafficCounters::readMac(TrafficCounters::uptime());
    const BootId boot{TrafficCounters::bootSession(), TrafficCounters::bootTime()};
    if (const auto baseline = db->snapshot()) {
      double seconds = static_cast<double>(baseline->at->msecsTo(now)) / 1000.0;
      if (seconds <= 0) seconds = std::numeric_limits<double>::infinity();
      Usage booked = delta(*baseline, reading, boot, seconds);
      if (onHotspot) booked = {0, 0, plus(booked.wifiRx, booked.mobileRx), plus(booked.wifiTx, booked.mobileTx)};
      // Traffic that straddles midnight, or a long gap, goes to the day and hour of the previous
      // sample; a clock set back books under now.
      QDateTime stamp = now;
      if (usageDayKey(*baseline->at) < today) stamp = *baseline->at;
      db->add(UsageTable::daily, usageDayKey(stamp), booked);
      db->add(UsageTable::hourly, usageHourKey(stamp), booked);
    }
    // A failed kernel read keeps the last good baseline, so the next good reading books the
    // traffic in between instead of starting over from an empty baseline that counts nothing.
    if (!failedReading(reading)) db->saveSnapshot(reading, boot, now);
    const Usage result = db->usage(today);
    db->exec("COMMIT");
    return result;
  } catch (const DbError&) {
    try {
      db->exec("ROLLBACK");
    } catch (const DbError&) {
    }
    return std::nullopt;
  }
}

engine::List UsageStore::range(const std::string& from, const std::string& to) {
  try {
    Db db(url);
    return db.range(UsageTable::daily, from, to);
  } catch (const DbError&) {
    return {};
  }
}

std::optional<std::string> UsageStore::clear() {
  std::optional<Db> db;
  try {
    db.emplace(url);
    db->exec("BEGIN IMMEDIATE");
  } catch (const DbError& error) {
    return error.message;
  }
  try {
    db->exec("DELETE FROM daily_usage; DELETE FROM hourly_usage");
    const Counters reading = TrafficCounters::readMac(TrafficCounters::uptime());
    db->saveSnapshot(reading, {TrafficCounters::bootSession(), TrafficCounters::bootTime()},
                     QDateTime::currentDateTime());
    db->exec("COMMIT");
    return std::nullopt;
  } catch (const DbError& error) {
    try {
      db->exec("ROLLBACK");
    } catch (const DbError&) {
      // Closing the connection rolls back what is left.
    }
    return error.message;
  }
}

void UsageStore::addDaily(const std::string& day, const Usage& usage) {
  try {
    Db db(url);
    db.add(UsageTable::daily, day, usage);
  } catch (const DbError&) {
  }
}
