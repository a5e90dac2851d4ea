#include "host/demo/demo_usage.h"

#include <array>
#include <cmath>
#include <random>

namespace {

constexpr const char* dayPattern = "yyyy-MM-dd";
constexpr const char* hourPattern = "yyyy-MM-dd HH";
constexpr std::int64_t mebibyte = 1 << 20;

// How busy each hour of the day is, relative to the busiest: quiet nights, a working day and a
// streaming evening.
constexpr std::array<double, 24> hourWeight{0.05, 0.03, 0.02, 0.02, 0.02, 0.03, 0.08, 0.20, 0.35, 0.45, 0.50, 0.45,
                                            0.40, 0.45, 0.50, 0.45, 0.40, 0.50, 0.70, 0.90, 1.00, 0.95, 0.60, 0.20};

// A generator for one key, independent of every other key.
std::mt19937_64 generatorFor(std::uint64_t seed, std::int64_t key) {
  std::seed_seq sequence{std::uint32_t(seed), std::uint32_t(seed >> 32), std::uint32_t(key),
                         std::uint32_t(std::uint64_t(key) >> 32)};
  return std::mt19937_64(sequence);
}

double uniform(std::mt19937_64& generator, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(generator);
}

QDateTime startOfHour(const QDateTime& t) { return QDateTime(t.date(), QTime(t.time().hour(), 0)); }

}  // namespace

bool DemoUsage::hasHistory(QDate date) const {
  const QDate today = now.date();
  return date <= today && date > today.addDays(-historyDays);
}

bool DemoUsage::mobileDay(QDate date) const {
  // About one day in ten, more often at weekends, as on trips.
  auto generator = generatorFor(seed, date.toJulianDay());
  const double chance = date.dayOfWeek() >= 6 ? 0.25 : 0.06;
  return uniform(generator, 0, 1) < chance;
}

bool DemoUsage::awayDay(QDate date) const {
  const qint64 daysAgo = date.daysTo(now.date());
  return (daysAgo >= 100 && daysAgo < 114) || (daysAgo >= 230 && daysAgo < 237);
}

Usage DemoUsage::hour(const QDateTime& hour) const {
  const QDateTime start = startOfHour(hour);
  if (!hasHistory(start.date()) || start > now || awayDay(start.date())) return {};
  const QDate date = start.date();
  auto dayGenerator = generatorFor(seed, date.toJulianDay() * 31 + 7);
  // Some days are heavy (downloads, updates), most are ordinary; weekends stream more; and one day
  // dwarfs every other.
  const double weekday = date.dayOfWeek() >= 6 ? 1.6 : 1.0;
  const double outlier = date.daysTo(now.date()) == outlierDaysAgo ? 12 : 1;
  const double dayScale =
      uniform(dayGenerator, 0.4, 1.2) * (uniform(dayGenerator, 0, 1) < 0.1 ? 3 : 1) * weekday * outlier;
  auto generator = generatorFor(seed, date.toJulianDay() * 24 + start.time().hour());
  const double download = 400.0 * mebibyte * dayScale * hourWeight[start.time().hour()] * uniform(generator, 0.5, 1.5);
  const double upload = download * uniform(generator, 0.05, 0.15);
  // On a mobile day the afternoon and evening are spent on the phone's data.
  const bool onMobile = mobileDay(date) && start.time().hour() >= 13 && start.time().hour() < 20;
  const auto bytes = [](double value) { return static_cast<std::int64_t>(std::llround(value)); };
  if (onMobile) return {0, 0, bytes(download * 0.3), bytes(upload * 0.3)};
  return {bytes(download), bytes(upload), 0, 0};
}

Usage DemoUsage::day(QDate date) const {
  Usage sum;
  for (int h = 0; h < 24; ++h) {
    const Usage one = hour(QDateTime(date, QTime(h, 0)));
    sum.wifiRx += one.wifiRx;
    sum.wifiTx += one.wifiTx;
    sum.mobileRx += one.mobileRx;
    sum.mobileTx += one.mobileTx;
  }
  return sum;
}

engine::List DemoUsage::range(const std::string& from, const std::string& to) const {
  const QString first = QString::fromStdString(from), last = QString::fromStdString(to);
  const QDateTime firstHour = QDateTime::fromString(first, hourPattern);
  const QDateTime lastHour = QDateTime::fromString(last, hourPattern);
  if (firstHour.isValid() && lastHour.isValid()) return _hours(firstHour, lastHour);
  return _days(QDate::fromString(first, dayPattern), QDate::fromString(last, dayPattern));
}

engine::List DemoUsage::_days(QDate from, QDate to) const {
  // As the real store compares keys as text: an empty "from" is before every day, an empty "to" before all.
  engine::List rows;
  if (!to.isValid()) return rows;
  const QDate first = now.date().addDays(1 - historyDays);
  for (QDate date = from.isValid() ? std::max(from, first) : first; date <= to && hasHistory(date);
       date = date.addDays(1))
    rows.emplace_back(day(date).toMap(date.toString(dayPattern).toStdString()));
  return rows;
}

engine::List DemoUsage::_hours(const QDateTime& from, const QDateTime& to) const {
  engine::List rows;
  for (QDateTime t = startOfHour(from); t <= to && t <= now; t = t.addSecs(3600))
    if (hasHistory(t.date())) rows.emplace_back(hour(t).toMap(t.toString(hourPattern).toStdString()));
  return rows;
}
