/*
 * Works out which days a usage period covers and cuts them into day or month buckets that carry
 * the summed traffic. A query holds a kind, an anchor day, today and a kept custom range, and
 * range() turns them into first and last day. bucketize() builds its empty buckets from that range
 * and from groupByMonth(), then adds each record to the bucket its date points to. Moves such as
 * step() and rolledTo() leave the query alone and return another one.
 */
#include "app/features/usage/usage_query.h"

#include <algorithm>

#include "app/core/format.h"

namespace {

// Both ends of a range count, so going back six days gives seven: a week anchored on 9 March
// starts on 3 March.
constexpr int daysBeforeWeekEnd = 6;
// From this many days between a custom range's ends on, its bars are months.
constexpr qint64 monthBucketsFromDays = 63;

QDate firstOfMonth(QDate day) { return QDate(day.year(), day.month(), 1); }

// Stepping back from the next month's first day needs no table of month lengths: February 2024
// goes to 1 March, then to 29 February.
QDate lastOfMonth(QDate day) { return firstOfMonth(day).addMonths(1).addDays(-1); }

// Numbers months without a break at New Year, so a difference is a distance: December 2024 is
// 24299, January 2025 is 24300.
int monthIndex(QDate day) { return day.year() * 12 + day.month() - 1; }

}  // namespace

UsageQuery::UsageQuery(QDate anchor, UsagePeriod period, QDate today, std::optional<DateRange> custom)
    : kind(period), anchorDay(anchor), customRange(std::move(custom)), todayDay(today) {}

UsageQuery::UsageQuery(const QDateTime& anchor, UsagePeriod period, const QDateTime& today,
                       std::optional<DateRange> custom)
    : UsageQuery(anchor.toLocalTime().date(), period, today.toLocalTime().date(), std::move(custom)) {}

UsageQuery UsageQuery::initial(QDate today) { return UsageQuery(today, UsagePeriod::week, today); }

DateRange UsageQuery::range() const {
  switch (kind) {
    case UsagePeriod::week:
      return {anchorDay.addDays(-daysBeforeWeekEnd), anchorDay};
    case UsagePeriod::month:
      // The running month ends today. Days still to come would add empty buckets and pull down
      // averagePerBucket().
      return {firstOfMonth(anchorDay), std::min(lastOfMonth(anchorDay), todayDay)};
    case UsagePeriod::year:
      return {QDate(anchorDay.year(), 1, 1), std::min(QDate(anchorDay.year(), 12, 31), todayDay)};
    case UsagePeriod::custom:
      break;
  }
  if (customRange) return *customRange;
  return {todayDay.addDays(-daysBeforeWeekEnd), todayDay};
}

bool UsageQuery::groupByMonth() const {
  switch (kind) {
    case UsagePeriod::year:
      return true;
    case UsagePeriod::custom: {
      const DateRange r = range();
      // daysTo() counts steps, not days: 1 January to 5 March 2025 is 63 and gives months, while
      // an end on 4 March gives days.
      return r.start.daysTo(r.end) >= monthBucketsFromDays;
    }
    case UsagePeriod::week:
    case UsagePeriod::month:
      break;
  }
  return false;
}

QString UsageQuery::title() const {
  if (kind == UsagePeriod::month) return formatDay(anchorDay, QStringLiteral("MMMM y"));
  if (kind == UsagePeriod::year) return QString::number(anchorDay.year());
  const DateRange r = range();
  const QString pattern = r.start.year() == r.end.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM y");
  return formatDay(r.start, pattern) + QStringLiteral(" \u2013 ") + formatDay(r.end, pattern);
}

bool UsageQuery::canGoNext() const {
  switch (kind) {
    case UsagePeriod::week:
      return anchorDay < todayDay;
    case UsagePeriod::month:
      // Comparing first days makes any anchor within today's month count as the current month.
      return firstOfMonth(anchorDay) < firstOfMonth(todayDay);
    case UsagePeriod::year:
      return anchorDay.year() < todayDay.year();
    case UsagePeriod::custom:
      break;
  }
  return false;
}

UsageQuery UsageQuery::step(int n) const {
  QDate next = anchorDay;
  switch (kind) {
    case UsagePeriod::week:
      next = anchorDay.addDays(7 * qint64(n));
      break;
    case UsagePeriod::month:
      // Starting from the first keeps addMonths() clear of short months: one step back from 31
      // March gives 1 February.
      next = firstOfMonth(anchorDay).addMonths(n);
      break;
    case UsagePeriod::year:
      next = QDate(anchorDay.year() + n, 1, 1);
      break;
    case UsagePeriod::custom:
      break;
  }
  // The cap can make weeks overlap: from 5 March with today on 9 March, one step forward lands on
  // the 9th, not the 12th.
  return UsageQuery(std::min(next, todayDay), kind, todayDay, customRange);
}

UsageQuery UsageQuery::withPeriod(UsagePeriod period) const {
  // Anchors on today, so changing the kind leaves any earlier period that was shown.
  return UsageQuery(todayDay, period, todayDay, customRange);
}

UsageQuery UsageQuery::withCustom(DateRange range) const {
  return UsageQuery(todayDay, UsagePeriod::custom, todayDay, range);
}

UsageQuery UsageQuery::rolledTo(const QDateTime& now) const { return rolledTo(now.toLocalTime().date()); }

UsageQuery UsageQuery::rolledTo(QDate day) const {
  if (day == todayDay) return *this;
  return UsageQuery(anchorDay == todayDay ? day : anchorDay, kind, day, customRange);
}

std::int64_t UsageBucket::total(NetFilter filter) const {
  switch (filter) {
    case NetFilter::mobile:
      return mobileRx + mobileTx;
    case NetFilter::wifi:
      return wifiRx + wifiTx;
    case NetFilter::all:
      break;
  }
  return mobileRx + mobileTx + wifiRx + wifiTx;
}

std::int64_t UsageBucket::received(NetFilter filter) const {
  switch (filter) {
    case NetFilter::mobile:
      return mobileRx;
    case NetFilter::wifi:
      return wifiRx;
    case NetFilter::all:
      break;
  }
  return mobileRx + wifiRx;
}

std::int64_t UsageBucket::sent(NetFilter filter) const {
  switch (filter) {
    case NetFilter::mobile:
      return mobileTx;
    case NetFilter::wifi:
      return wifiTx;
    case NetFilter::all:
      break;
  }
  return mobileTx + wifiTx;
}

QString UsageBucket::label() const {
  return formatDay(start, monthly ? QStringLiteral("MMM y") : QStringLiteral("EEE, d MMM"));
}

// Noon, not midnight: in a zone whose daylight-saving change falls at midnight, that midnight does not
// exist, while noon is on the same calendar day everywhere.
QString formatDay(QDate day, const QString& pattern) {
  return formatDatePattern(QDateTime(day, QTime(12, 0)), pattern);
}

std::vector<UsageBucket> bucketize(const std::vector<DailyUsage>& days, const UsageQuery& query) {
  const DateRange range = query.range();
  const bool monthly = query.groupByMonth();
  // Month buckets must begin on a first, even for a range from mid-month, so that the loop and
  // monthIndex() agree.
  const QDate first = monthly ? firstOfMonth(range.start) : range.start;

  std::vector<UsageBucket> buckets;
  for (QDate start = first; start <= range.end; start = monthly ? start.addMonths(1) : start.addDays(1))
    buckets.push_back({.start = start, .monthly = monthly});

  // A bucket's place follows from its date, so no lookup table is needed.
  const auto place = [&](QDate day) -> qint64 {
    // With November 2024 first, a day in January 2025 gets place 2, the third bucket.
    return monthly ? monthIndex(day) - monthIndex(first) : first.daysTo(day);
  };
  for (const DailyUsage& day : days) {
    const QDate date = QDate::fromString(day.day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) continue;
    const qint64 at = place(date);
    // Must come before the cast below, which would turn a negative place into a huge index.
    if (at < 0 || at >= qint64(buckets.size())) continue;
    UsageBucket& bucket = buckets[std::size_t(at)];
    bucket.mobileRx += day.mobileRx;
    bucket.mobileTx += day.mobileTx;
    bucket.wifiRx += day.wifiRx;
    bucket.wifiTx += day.wifiTx;
  }
  return buckets;
}

double averagePerBucket(const std::vector<UsageBucket>& buckets, NetFilter filter) {
  if (buckets.empty()) return 0;
  double sum = 0;
  for (const UsageBucket& bucket : buckets) sum += double(bucket.total(filter));
  return sum / double(buckets.size());
}
