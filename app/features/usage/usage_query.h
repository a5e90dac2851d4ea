#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "app/core/meter_channel.h"

// A period of calendar days for the usage screen, and the bars or rows it is shown in. Every date is a
// local calendar date, so a change of daylight-saving time never moves a period by a day.

// In declaration order: the screens use it for their chips and comparisons.
enum class UsagePeriod { week, month, year, custom };

// Which traffic counts: everything, the mobile (phone hotspot) traffic, or Wi-Fi and Ethernet.
enum class NetFilter { all, mobile, wifi };

// First and last day, both inclusive.
struct DateRange {
  QDate start;
  QDate end;

  bool operator==(const DateRange&) const = default;
};

// An immutable usage period relative to "today"; every change makes a new query.
class UsageQuery {
 public:
  // `anchor` is a day inside the period (for `week` its last day); periods never reach past `today`.
  UsageQuery(QDate anchor, UsagePeriod period, QDate today = QDate::currentDate(),
             std::optional<DateRange> custom = std::nullopt);
  // The same from local date-times, each cut to its day.
  UsageQuery(const QDateTime& anchor, UsagePeriod period, const QDateTime& today = QDateTime::currentDateTime(),
             std::optional<DateRange> custom = std::nullopt);

  // The current week: anchor and today both the current day.
  static UsageQuery initial(QDate today = QDate::currentDate());

  UsagePeriod period() const { return kind; }
  QDate anchor() const { return anchorDay; }
  QDate today() const { return todayDay; }
  // The picked range; kept across changes of period so that going back to `custom` shows it again.
  const std::optional<DateRange>& custom() const { return customRange; }

  DateRange range() const;
  bool groupByMonth() const;
  // "March 2025", "2025", "3 Mar – 9 Mar" or "29 Dec 2024 – 4 Jan 2025".
  QString title() const;
  bool canGoNext() const;

  // Moved by `n` periods (a custom range does not move); never past today.
  UsageQuery step(int n) const;
  UsageQuery withPeriod(UsagePeriod period) const;
  UsageQuery withCustom(DateRange range) const;
  // After the day has changed to `now`: a query that showed the current period follows to the new
  // day; one that showed an earlier period stays. On the same day the query comes back unchanged.
  UsageQuery rolledTo(const QDateTime& now) const;
  UsageQuery rolledTo(QDate day) const;

  bool operator==(const UsageQuery&) const = default;

 private:
  UsagePeriod kind;
  QDate anchorDay;
  std::optional<DateRange> customRange;
  QDate todayDay;
};

// One bar or row: the sums of the host's daily counters over one day or one month.
struct UsageBucket {
  QDate start;  // the day itself, or the first of the month
  bool monthly = false;
  std::int64_t mobileRx = 0;
  std::int64_t mobileTx = 0;
  std::int64_t wifiRx = 0;
  std::int64_t wifiTx = 0;

  std::int64_t total(NetFilter filter) const;
  std::int64_t received(NetFilter filter) const;
  std::int64_t sent(NetFilter filter) const;
  // "Mar 2025" for a month, "Mon, 3 Mar" for a day.
  QString label() const;

  bool operator==(const UsageBucket&) const = default;
};

// A calendar day in a Unicode date pattern ("EEE d MMM") of the App's locale.
QString formatDay(QDate day, const QString& pattern);

// One bucket per day (or per month when the query groups by month) over the query's range, in date
// order, with the records summed in; days without a record stay empty, records outside are skipped.
std::vector<UsageBucket> bucketize(const std::vector<DailyUsage>& days, const UsageQuery& query);

// The mean of the buckets' totals for the filter, empty buckets included; 0 without buckets.
double averagePerBucket(const std::vector<UsageBucket>& buckets, NetFilter filter);
