#pragma once

#include <cstdint>

#include <QDate>
#include <QDateTime>

#include "engine/value.h"
#include "host/metering/usage.h"

// Made-up usage history for the demo host: a year and a half of days, each the sum of its 24 hours,
// every figure drawn from the seed and the hour alone, so that a range, a day and its hours always
// agree and the same seed gives the same history on every run. Weekends are busier than working days,
// some days are spent partly on mobile data, one day nine days ago is a huge system update, and two
// stretches away from the machine (two weeks about a hundred days ago, a week about 230 days ago)
// moved nothing.
class DemoUsage {
 public:
  static constexpr int historyDays = 550;
  static constexpr int outlierDaysAgo = 9;

  DemoUsage(std::uint64_t seed, QDateTime now) : seed(seed), now(std::move(now)) {}

  // One hour starting at `hour` (minutes ignored); zero for hours after now or before the history.
  Usage hour(const QDateTime& hour) const;
  // One whole day; today counts up to the current hour.
  Usage day(QDate date) const;
  bool mobileDay(QDate date) const;
  // A day away from the machine: nothing moved.
  bool awayDay(QDate date) const;

  // Day usage maps from `from` to `to` inclusive, in day order, for the days that have history (an
  // unreadable `from` starts at the first, an unreadable `to` gives none); with two hour keys
  // ("yyyy-MM-dd HH") the hours between them.
  engine::List range(const std::string& from, const std::string& to) const;

 private:
  bool hasHistory(QDate date) const;
  engine::List _days(QDate from, QDate to) const;
  engine::List _hours(const QDateTime& from, const QDateTime& to) const;

  std::uint64_t seed;
  QDateTime now;
};
