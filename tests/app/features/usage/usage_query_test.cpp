/*
 * Pins down how a usage query turns a period and an anchor day into a date range, a title and a
 * bucket size, and how bucketize adds daily records into those buckets. Nearly every query is
 * given its today, mostly Saturday 15 March 2025, so the results do not follow the clock.
 * Stepping, changing the period and rolling to a new day return a new query, which the tests
 * compare with the one before. The time zone is fixed for the whole process before any test runs,
 * because several cases turn on the nights when the clocks change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include "app/core/format.h"
#include "app/features/usage/usage_query.h"

// Beirut's rule, spelled out so that no time-zone database is needed: summer time starts and ends at
// midnight on the last Sunday of March and of October, so one midnight a year does not exist and one
// happens twice. Set before main, so before anything converts a time.
static const bool zoneFixed = [] {
  // The POSIX sign runs opposite to the usual one, so EET-2 is two hours ahead of UTC. M3.5.0/0
  // reads as month 3, last week, Sunday, at midnight. The final 1 replaces a TZ already set, and
  // tzset makes the C library read it again.
  setenv("TZ", "EET-2EEST,M3.5.0/0,M10.5.0/0", 1);
  tzset();
  return true;
}();

// GoogleTest finds PrintTo through the namespace of the argument's type. Qt's types are global, so
// these overloads cannot move into the unnamed namespace below.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
static void PrintTo(const DateRange& r, std::ostream* os) {
  PrintTo(r.start, os);
  *os << " to ";
  PrintTo(r.end, os);
}

namespace {

QDate day(int y, int m, int d) { return QDate(y, m, d); }

const QDate march15 = day(2025, 3, 15);

// The counts are taken mobile first, in the order of UsageBucket's fields, while DailyUsage stores
// Wi-Fi first. A single record(key, 1, 2, 3, 4) thus becomes a bucket that ends in 1, 2, 3, 4.
DailyUsage record(const char* key, std::int64_t mobileRx, std::int64_t mobileTx, std::int64_t wifiRx,
                  std::int64_t wifiTx) {
  return {key, wifiRx, wifiTx, mobileRx, mobileTx};
}

std::vector<QString> labels(const std::vector<UsageBucket>& buckets) {
  std::vector<QString> texts;
  for (const auto& b : buckets) texts.push_back(b.label());
  return texts;
}

}  // namespace

TEST(UsageQuery, RangesTitlesAndStepping) {
  struct Row {
    const char* name;
    UsageQuery query;
    DateRange range;
    bool byMonth;
    QString title;
    bool canGoNext;
  };
  // A week is the anchor day and the six before it, so this one starts on 15 − 6 = 9 March and not
  // on a fixed weekday.
  const UsageQuery initial = UsageQuery::initial(march15);
  const UsageQuery month = initial.withPeriod(UsagePeriod::month);
  const UsageQuery year = initial.withPeriod(UsagePeriod::year);
  // The 62 and 63 in the names are the distance between the two ends: 1 January to 4 March is 30 +
  // 28 + 4 = 62 and keeps day buckets, while one day more switches to months. Week and custom
  // titles give the years only when the ends lie in different years. A week stepped on from 12
  // March would reach 19 March and is held at today.
  const Row rows[] = {
      {"initial week", initial, {day(2025, 3, 9), march15}, false, "9 Mar \u2013 15 Mar", false},
      {"week back", initial.step(-1), {day(2025, 3, 2), day(2025, 3, 8)}, false, "2 Mar \u2013 8 Mar", true},
      {"week across New Year",
       UsageQuery(day(2025, 1, 4), UsagePeriod::week, march15),
       {day(2024, 12, 29), day(2025, 1, 4)},
       false,
       "29 Dec 2024 \u2013 4 Jan 2025",
       true},
      {"week stepped past today stops at today",
       UsageQuery(day(2025, 3, 12), UsagePeriod::week, march15).step(1),
       {day(2025, 3, 9), march15},
       false,
       "9 Mar \u2013 15 Mar",
       false},
      {"current month ends today", month, {day(2025, 3, 1), march15}, false, "March 2025", false},
      {"month back", month.step(-1), {day(2025, 2, 1), day(2025, 2, 28)}, false, "February 2025", true},
      {"month back and forth", month.step(-1).step(1), {day(2025, 3, 1), march15}, false, "March 2025", false},
      {"month stepped from a 31st lands on the first",
       UsageQuery(day(2025, 1, 31), UsagePeriod::month, march15).step(1),
       {day(2025, 2, 1), day(2025, 2, 28)},
       false,
       "February 2025",
       true},
      {"current year ends today", year, {day(2025, 1, 1), march15}, true, "2025", false},
      {"past year ends on 31 December", year.step(-1), {day(2024, 1, 1), day(2024, 12, 31)}, true, "2024", true},
      {"year stepped into the current one",
       UsageQuery(day(2024, 6, 1), UsagePeriod::year, march15).step(1),
       {day(2025, 1, 1), march15},
       true,
       "2025",
       false},
      {"custom without a range is the last seven days",
       initial.withPeriod(UsagePeriod::custom),
       {day(2025, 3, 9), march15},
       false,
       "9 Mar \u2013 15 Mar",
       false},
      {"custom of 62 days has day buckets",
       initial.withCustom({day(2025, 1, 1), day(2025, 3, 4)}),
       {day(2025, 1, 1), day(2025, 3, 4)},
       false,
       "1 Jan \u2013 4 Mar",
       false},
      {"custom of 63 days has month buckets",
       initial.withCustom({day(2025, 1, 1), day(2025, 3, 5)}),
       {day(2025, 1, 1), day(2025, 3, 5)},
       true,
       "1 Jan \u2013 5 Mar",
       false},
      // Calendar days: a night an hour short or long does not change the count.
      {"custom of 63 days over the spring change",
       initial.withCustom({day(2025, 3, 1), day(2025, 5, 3)}),
       {day(2025, 3, 1), day(2025, 5, 3)},
       true,
       "1 Mar \u2013 3 May",
       false},
      {"custom of 62 days over the autumn change",
       initial.withCustom({day(2024, 10, 1), day(2024, 12, 2)}),
       {day(2024, 10, 1), day(2024, 12, 2)},
       false,
       "1 Oct \u2013 2 Dec",
       false},
      {"custom stepped does not move",
       initial.withCustom({day(2024, 12, 20), day(2025, 1, 10)}).step(-1),
       {day(2024, 12, 20), day(2025, 1, 10)},
       false,
       "20 Dec 2024 \u2013 10 Jan 2025",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.query.range(), row.range);
    EXPECT_EQ(row.query.groupByMonth(), row.byMonth);
    EXPECT_EQ(row.query.title(), row.title);
    // A period that reaches today has no next one, and neither has a custom range, wherever it
    // lies.
    EXPECT_EQ(row.query.canGoNext(), row.canGoNext);
    EXPECT_EQ(row.query.today(), march15);
  }
}

TEST(UsageQuery, ChangesOfPeriodAnchorOnTodayAndKeepTheCustomRange) {
  const DateRange picked{day(2025, 2, 3), day(2025, 2, 9)};
  // The first anchor, in May 2024, is far from both today and the picked days, so an anchor left
  // unchanged by withCustom would show.
  const UsageQuery custom = UsageQuery(day(2024, 5, 5), UsagePeriod::month, march15).withCustom(picked);
  EXPECT_EQ(custom.anchor(), march15);
  EXPECT_EQ(custom.period(), UsagePeriod::custom);

  // Leaving custom builds the week from today and not from the picked days. The range is only set
  // aside, and a return to custom brings it back.
  const UsageQuery week = custom.withPeriod(UsagePeriod::week);
  EXPECT_EQ(week.range(), (DateRange{day(2025, 3, 9), march15}));
  EXPECT_EQ(week.custom(), picked);
  EXPECT_EQ(week.withPeriod(UsagePeriod::custom).range(), picked);
}

TEST(UsageQuery, MadeFromDateTimesTakesTheirLocalDay) {
  // 22:30 UTC is already the next day in Beirut.
  const UsageQuery q(QDateTime(day(2025, 3, 14), QTime(22, 30), Qt::UTC), UsagePeriod::week,
                     QDateTime(march15, QTime(23, 59, 59)));
  // Summer time has not begun on 14 March, so 22:30 UTC is 00:30 on the 15th. An anchor on the
  // 14th would mean that the UTC date had been taken.
  EXPECT_EQ(q.anchor(), march15);
  EXPECT_EQ(q.today(), march15);
}

TEST(UsageQuery, RolledToTheNextDay) {
  const UsageQuery current = UsageQuery::initial(march15);
  const UsageQuery earlier = current.step(-1);
  const UsageQuery month = UsageQuery(day(2025, 3, 31), UsagePeriod::month, day(2025, 3, 31));
  const QDateTime nextMorning(day(2025, 3, 16), QTime(0, 5));

  EXPECT_EQ(current.rolledTo(QDateTime(march15, QTime(23, 59))), current);

  // A query anchored on the old today moves along with it, so 9 to 15 March becomes 10 to 16. The
  // earlier week below keeps its range and only learns the new today.
  const UsageQuery followed = current.rolledTo(nextMorning);
  EXPECT_EQ(followed.today(), day(2025, 3, 16));
  EXPECT_EQ(followed.range(), (DateRange{day(2025, 3, 10), day(2025, 3, 16)}));

  const UsageQuery kept = earlier.rolledTo(nextMorning);
  EXPECT_EQ(kept.today(), day(2025, 3, 16));
  EXPECT_EQ(kept.range(), earlier.range());
  EXPECT_TRUE(kept.canGoNext());

  // This month was anchored on its own today, 31 March, so it follows the day into April, which
  // has a single day so far.
  const UsageQuery april = month.rolledTo(QDateTime(day(2025, 4, 1), QTime(8, 0)));
  EXPECT_EQ(april.title(), "April 2025");
  EXPECT_EQ(april.range(), (DateRange{day(2025, 4, 1), day(2025, 4, 1)}));

  // A custom query is anchored on today as well, yet its picked days must stay where they are when
  // the date moves.
  const UsageQuery custom = current.withCustom({day(2025, 1, 1), day(2025, 1, 2)}).rolledTo(nextMorning);
  EXPECT_EQ(custom.period(), UsagePeriod::custom);
  EXPECT_EQ(custom.range(), (DateRange{day(2025, 1, 1), day(2025, 1, 2)}));
}

TEST(UsageQuery, WeeksOverDaylightSavingChangesKeepWholeDays) {
  struct Row {
    const char* name;
    QDate today;
    std::vector<QString> labels;
  };
  // The spring change skips the midnight starting 30 March; the autumn one repeats 23:00 on 25 October.
  const Row rows[] = {
      {"spring",
       day(2025, 3, 31),
       {"Tue, 25 Mar", "Wed, 26 Mar", "Thu, 27 Mar", "Fri, 28 Mar", "Sat, 29 Mar", "Sun, 30 Mar", "Mon, 31 Mar"}},
      {"autumn",
       day(2025, 10, 27),
       {"Tue, 21 Oct", "Wed, 22 Oct", "Thu, 23 Oct", "Fri, 24 Oct", "Sat, 25 Oct", "Sun, 26 Oct", "Mon, 27 Oct"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const UsageQuery week = UsageQuery::initial(row.today);
    // Each row's today is the Monday after the change, which puts the change day at index 5 of 0
    // to 6. Steps of 24 hours instead of calendar days could repeat or skip a date here.
    const QString changeDay = dayKey(row.today.addDays(-1));
    const auto buckets = bucketize({record(qPrintable(changeDay), 0, 0, 5, 0)}, week);
    EXPECT_EQ(labels(buckets), row.labels);
    ASSERT_EQ(buckets.size(), 7u);
    EXPECT_EQ(buckets[5].wifiRx, 5);
    EXPECT_EQ(buckets[5].start, row.today.addDays(-1));

    const UsageQuery back = week.step(-1);
    EXPECT_EQ(back.range(), (DateRange{row.today.addDays(-13), row.today.addDays(-7)}));
    EXPECT_EQ(back.step(1).range(), week.range());
  }
  // A date-time in the hour repeated at the autumn change, and one just after the skipped midnight.
  EXPECT_EQ(UsageQuery::initial().rolledTo(QDateTime(day(2025, 10, 25), QTime(23, 30))).today(), day(2025, 10, 25));
  // The hour from midnight to 1:00 does not exist on 30 March, so this is the first moment of that
  // day and must not slip back to the 29th.
  EXPECT_EQ(UsageQuery::initial().rolledTo(QDateTime(day(2025, 3, 30), QTime(1, 0))).today(), day(2025, 3, 30));
}

TEST(Bucketize, DayBucketsSumTheirRecordsAndSkipOthers) {
  const UsageQuery week = UsageQuery::initial(march15);
  // Without records there is still one zero bucket for each day of the week, so a day with no
  // traffic keeps its place.
  const auto empty = bucketize({}, week);
  ASSERT_EQ(empty.size(), 7u);
  for (std::size_t i = 0; i < empty.size(); ++i) {
    EXPECT_EQ(empty[i], (UsageBucket{.start = day(2025, 3, 9).addDays(qint64(i))}));
  }

  // The records to be left out carry 100 in every field, so one that slipped in would push a sum
  // far from the small numbers expected.
  const std::vector<DailyUsage> records{
      record("2025-03-08", 100, 100, 100, 100),  // before the range
      record("2025-03-09", 1, 2, 3, 4),         record("2025-03-15", 10, 20, 30, 40),
      record("2025-03-15", 1, 1, 1, 1),          // a second record for the same day adds up
      record("2025-03-16", 100, 100, 100, 100),  // after the range
      record("15.03.2025", 100, 100, 100, 100),  // unreadable day
      record("", 100, 100, 100, 100),
  };
  const auto buckets = bucketize(records, week);
  ASSERT_EQ(buckets.size(), 7u);
  EXPECT_EQ(buckets[0], (UsageBucket{day(2025, 3, 9), false, 1, 2, 3, 4}));
  EXPECT_EQ(buckets[6], (UsageBucket{march15, false, 11, 21, 31, 41}));
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(buckets[i].total(NetFilter::all), 0);
  EXPECT_EQ(labels(buckets).front(), "Sun, 9 Mar");
}

TEST(Bucketize, MonthBucketsStartOnTheFirstOfEachMonth) {
  struct Row {
    const char* name;
    UsageQuery query;
    std::vector<QString> labels;
  };
  const UsageQuery today = UsageQuery::initial(march15);
  // The current year stops at March because its range ends today. The custom range begins on 20
  // December, yet its first bucket starts on the 1st.
  const Row rows[] = {
      {"current year", today.withPeriod(UsagePeriod::year), {"Jan 2025", "Feb 2025", "Mar 2025"}},
      {"custom of 63 days",
       today.withCustom({day(2024, 12, 20), day(2025, 2, 21)}),
       {"Dec 2024", "Jan 2025", "Feb 2025"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<DailyUsage> records{
        record("2025-01-31", 1, 0, 0, 0), record("2025-02-01", 0, 1, 0, 0), record("2025-02-21", 0, 0, 1, 0),
        record("2025-04-01", 0, 0, 0, 1000),  // no bucket in either
    };
    const auto buckets = bucketize(records, row.query);
    EXPECT_EQ(labels(buckets), row.labels);
    for (const auto& b : buckets) {
      EXPECT_TRUE(b.monthly);
      EXPECT_EQ(b.start.day(), 1);
    }
    // January is the first bucket of the year but the second of the custom range, so it is looked
    // up by its start and not by index.
    const UsageBucket& january =
        *std::find_if(buckets.begin(), buckets.end(), [](const UsageBucket& b) { return b.start == day(2025, 1, 1); });
    const UsageBucket& february =
        *std::find_if(buckets.begin(), buckets.end(), [](const UsageBucket& b) { return b.start == day(2025, 2, 1); });
    EXPECT_EQ(january, (UsageBucket{day(2025, 1, 1), true, 1, 0, 0, 0}));
    EXPECT_EQ(february, (UsageBucket{day(2025, 2, 1), true, 0, 1, 1, 0}));
  }

  // A past year is not cut off at today: it has all twelve months, and the last one takes the
  // record of 31 December.
  const auto pastYear = bucketize({record("2024-12-31", 0, 0, 7, 0)}, today.withPeriod(UsagePeriod::year).step(-1));
  ASSERT_EQ(pastYear.size(), 12u);
  EXPECT_EQ(pastYear.back().label(), "Dec 2024");
  EXPECT_EQ(pastYear.back().wifiRx, 7);
}

TEST(UsageBucket, TotalsPerFilterAndTheAverage) {
  // Powers of two give each choice of fields a sum of its own: 3 can only be 1 + 2, and 12 only 4
  // + 8.
  const UsageBucket bucket{.start = march15, .mobileRx = 1, .mobileTx = 2, .wifiRx = 4, .wifiTx = 8};
  EXPECT_EQ(bucket.total(NetFilter::all), 15);
  EXPECT_EQ(bucket.total(NetFilter::mobile), 3);
  EXPECT_EQ(bucket.total(NetFilter::wifi), 12);

  constexpr std::int64_t MB = 1024 * 1024;
  // 7 MB on one day over seven buckets averages 1 MB, so days without traffic count in the
  // divisor. An empty list gives 0 instead of a division by zero.
  std::vector<UsageBucket> week = bucketize({record("2025-03-12", 0, 0, 7 * MB, 0)}, UsageQuery::initial(march15));
  EXPECT_DOUBLE_EQ(averagePerBucket(week, NetFilter::all), double(MB));
  EXPECT_DOUBLE_EQ(averagePerBucket(week, NetFilter::wifi), double(MB));
  EXPECT_DOUBLE_EQ(averagePerBucket(week, NetFilter::mobile), 0);
  EXPECT_DOUBLE_EQ(averagePerBucket({}, NetFilter::all), 0);
}

TEST(UsageBucket, Labels) {
  EXPECT_EQ((UsageBucket{.start = day(2025, 3, 3)}).label(), "Mon, 3 Mar");
  EXPECT_EQ((UsageBucket{.start = day(2025, 3, 1), .monthly = true}).label(), "Mar 2025");
}
