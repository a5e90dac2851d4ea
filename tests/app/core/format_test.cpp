/*
 * Pins the exact text that the formatting functions give for sizes, speeds, latencies, times,
 * dates, network types and day keys. Most tests run a table of inputs against expected strings,
 * with rows on both sides of the points where rounding, unit or wording changes. The time zone is
 * set for the whole process during static initialisation, so local times do not depend on the
 * machine's own zone. The tests of relative times pass a fixed present to formatWhen, except the
 * one that checks its default.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <ostream>

#include "app/core/format.h"

// Central European time, with its daylight-saving rule spelled out so that no time-zone database is
// needed: summer time from the last Sunday of March, 02:00, to the last Sunday of October, 03:00.
// Set before main, so before anything converts a time.
static const bool zoneFixed = [] {
  // The last argument replaces a TZ that the environment already has.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // Makes the C library read the new TZ value.
  tzset();
  return true;
}();

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type. That
// is the global one here, so these two must stay outside the unnamed namespace below.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const SpeedParts& p, std::ostream* os) { *os << '"' << p.toString().toStdString() << '"'; }

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The first factor is a double, so the product is not computed in int, where it would overflow.
constexpr double TiB = 1024.0 * 1024 * 1024 * 1024;

// A QDateTime built without a time specification is in local time, which means the zone set above.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Names an instant without ambiguity, even in the autumn hour that local clocks show twice.
QDateTime utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

struct BytesCase {
  double bytes;
  const char* text;
};

struct PartsCase {
  double value;
  SpeedParts parts;
};

}  // namespace

TEST(FormatBytes, UnitsDecimalsAndSwitchPoints) {
  // From KB upwards a unit gives way when its rounded number would reach 1000, not at 1024.
  // 1023487 / 1024 is 999.499 and stays 999 KB, while 1023488 / 1024 is exactly 999.5, would round
  // to 1000 and so becomes 1.0 MB. MB has one decimal below 100; GB and TB have two below 10 and
  // one below 100. Negative, infinite and NaN sizes read as zero.
  const BytesCase cases[] = {
      {0, "0 B"},
      {-1, "0 B"},
      {notANumber, "0 B"},
      {inf, "0 B"},
      {-inf, "0 B"},
      {0.9, "0 B"},
      {1023, "1023 B"},
      {1023.9, "1023 B"},  // truncated, not rounded
      {1024, "1 KB"},
      {1535, "1 KB"},
      {1536, "2 KB"},  // 1.5 rounds up
      {2560, "3 KB"},  // 2.5 rounds up, not to even
      {1023487, "999 KB"},
      {1023488, "1.0 MB"},
      {104805171, "99.9 MB"},
      {104805172, "100 MB"},
      {1048051711, "999 MB"},
      {1048051712, "0.98 GB"},
      {10732049530, "9.99 GB"},
      {10732049531, "10.0 GB"},
      {107320495308, "99.9 GB"},
      {107320495309, "100 GB"},
      {1073204953087, "999 GB"},
      {1073204953088, "0.98 TB"},
      {1099511627776, "1.00 TB"},
      {1.005 * TiB, "1.01 TB"},  // the half as written, though its double lies just below
      {1e18, "909495 TB"},       // no larger unit
  };
  for (const auto& c : cases) EXPECT_EQ(formatBytes(c.bytes), QString(c.text)) << "bytes " << c.bytes;
}

TEST(FormatBytes, PartsSplitAtTheLastBlank) {
  const PartsCase cases[] = {
      {0, {"0", "B"}},          {1536, {"2", "KB"}}, {1.5 * 1024 * 1024, {"1.5", "MB"}}, {1048051712, {"0.98", "GB"}},
      {1e18, {"909495", "TB"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytesParts(c.value), c.parts) << "bytes " << c.value;
    // The two functions have to agree: the parts joined again give the whole text.
    EXPECT_EQ(bytesParts(c.value).toString(), formatBytes(c.value));
  }
}

TEST(FormatLiveSpeed, BitsStepByThousandFromKbps) {
  // The input is bytes per second and the output bits, so the value is multiplied by 8 first.
  // 124937 gives 999.496 Kbps, shown as 999; 124938 gives 999.504, which would round to 1000 and
  // so moves to 1.0 Mbps. Gbps is the last unit, so 1.25e12 reads as 10000 Gbps.
  const PartsCase cases[] = {
      {0, {"0", "Kbps"}},           {-5, {"0", "Kbps"}},          {notANumber, {"0", "Kbps"}},
      {6.25, {"0.1", "Kbps"}},  // 50 bits per second
      {124937, {"999", "Kbps"}},    {124938, {"1.0", "Mbps"}},    {124937499, {"999", "Mbps"}},
      {124937500, {"1.0", "Gbps"}}, {1.25e12, {"10000", "Gbps"}},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLiveSpeed(true, c.value), c.parts) << "bytes/s " << c.value;
}

TEST(FormatLiveSpeed, BytesStepByKibiFromKBs) {
  // KB/s is the smallest unit, even for zero. The switch points are those of formatBytes, but a
  // live speed has at most one decimal: 1048051712 is 0.98 GB as a size and 1.0 GB/s here.
  const PartsCase cases[] = {
      {0, {"0", "KB/s"}},         {inf, {"0", "KB/s"}},          {1023487, {"999", "KB/s"}},
      {1023488, {"1.0", "MB/s"}}, {1048051711, {"999", "MB/s"}}, {1048051712, {"1.0", "GB/s"}},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLiveSpeed(false, c.value), c.parts) << "bytes/s " << c.value;
}

TEST(FormatLiveSpeed, NumberHasOneDecimalOnlyBetweenZeroAndTen) {
  // Scaling by 1,024 is exact, so each rate below reaches the number as exactly the value shown.
  const BytesCase cases[] = {
      {0.049, "0"}, {0.05, "0.1"}, {0.25, "0.3"}, {1.15, "1.2"},  {9.949, "9.9"},
      {9.95, "10"}, {10.5, "11"},  {12.5, "13"},  {998.9, "999"},
  };
  // The bytes field holds KB/s in this table, hence the factor. 0.049 rounds to zero and shows a
  // bare 0, and 9.95 rounds up to ten and loses its decimal, so it reads 10 and not 10.0.
  for (const auto& c : cases) EXPECT_EQ(formatLiveSpeed(false, c.bytes * 1024).number, QString(c.text)) << c.bytes;
}

TEST(FormatTestSpeed, MegabitsSwitchToGbpsAtTenThousand) {
  // In Mbps there are two decimals below 10, one below 1000 and none above, decided after
  // rounding: 9.995 reads 10.0 and 999.95 reads 1000. 9999.5 would round to 10000, so it becomes
  // 10.0 Gbps, and from 100 Gbps on the decimal goes too.
  const PartsCase cases[] = {
      {0, {"0.00", "Mbps"}},       {-3, {"0.00", "Mbps"}},     {notANumber, {"0.00", "Mbps"}},
      {inf, {"0.00", "Mbps"}},     {0.125, {"0.13", "Mbps"}},  {2.675, {"2.68", "Mbps"}},
      {1.005, {"1.01", "Mbps"}},   {9.994, {"9.99", "Mbps"}},  {9.995, {"10.0", "Mbps"}},
      {999.94, {"999.9", "Mbps"}}, {999.95, {"1000", "Mbps"}}, {9999.4, {"9999", "Mbps"}},
      {9999.5, {"10.0", "Gbps"}},  {99949, {"99.9", "Gbps"}},  {99950, {"100", "Gbps"}},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTestSpeed(TestUnit::mbps, c.value), c.parts) << "Mbit/s " << c.value;
}

TEST(FormatTestSpeed, MegabytesNeverChangeUnit) {
  // The input is still in Mbit/s. One MB/s here is 1048576 bytes, or 8.388608 Mbit, so 100000 /
  // 8.388608 = 11920.9 reads as 11921.
  const PartsCase cases[] = {
      {0, {"0.00", "MB/s"}},         {-1, {"0.00", "MB/s"}},       {8.388608, {"1.00", "MB/s"}},
      {838.8608, {"100.0", "MB/s"}}, {8388.608, {"1000", "MB/s"}}, {100000, {"11921", "MB/s"}},
      {1e7, {"1192093", "MB/s"}},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTestSpeed(TestUnit::mbs, c.value), c.parts) << "Mbit/s " << c.value;
}

TEST(TestSpeedValue, NumberAloneInTheSettingsUnit) {
  // The unit is left out as long as it is the one from the settings. 12000 Mbit/s has moved on to
  // Gbps, so that text has to carry its unit.
  const struct {
    TestUnit unit;
    double value;
    const char* text;
  } cases[] = {
      {TestUnit::mbps, 250, "250.0"},    {TestUnit::mbps, 9999.4, "9999"}, {TestUnit::mbps, 12000, "12.0 Gbps"},
      {TestUnit::mbs, 8.388608, "1.00"}, {TestUnit::mbs, 100000, "11921"},
  };
  for (const auto& c : cases) EXPECT_EQ(testSpeedValue(c.unit, c.value), QString(c.text)) << c.value;
}

TEST(FormatMs, OneDecimalBelowTenThenWholeNumbers) {
  // A missing measurement shows dashes, while NaN and negative values read as 0.0. The unrounded
  // value decides about the decimal: 9.96 is below ten and reads 10.0, but 10 itself reads 10.
  const struct {
    std::optional<double> ms;
    const char* text;
  } cases[] = {
      {std::nullopt, "--"}, {0, "0.0"},     {notANumber, "0.0"}, {-1, "0.0"},  {4.2, "4.2"}, {0.35, "0.4"},
      {9.94, "9.9"},        {9.96, "10.0"}, {10, "10"},          {10.5, "11"}, {11.5, "12"}, {18, "18"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatMs(c.ms), QString(c.text)) << c.ms.value_or(-99);
}

TEST(FormatClock, TwelveAndTwentyFourHourClocksInTheLocalZone) {
  // Seconds are cut off, so 23:59:59 is still 23:59. On the 12-hour clock both midnight and noon
  // are written as 12.
  const struct {
    QDateTime t;
    const char* h24;
    const char* h12;
  } cases[] = {
      {local(2025, 3, 5, 14, 5), "14:05", "2:05 PM"},
      {local(2025, 3, 5, 9, 7), "09:07", "9:07 AM"},
      {local(2025, 3, 5, 0, 0), "00:00", "12:00 AM"},
      {local(2025, 3, 5, 12, 0), "12:00", "12:00 PM"},
      {local(2025, 3, 5, 23, 59, 59), "23:59", "11:59 PM"},
      {utc(2025, 1, 15, 12, 5), "13:05", "1:05 PM"},   // winter time, one hour ahead
      {utc(2025, 7, 1, 12, 5), "14:05", "2:05 PM"},    // summer time, two hours ahead
      {utc(2025, 10, 26, 0, 30), "02:30", "2:30 AM"},  // the repeated hour, first in summer time
      {utc(2025, 10, 26, 1, 30), "02:30", "2:30 AM"},  // and again in winter time
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatClock(c.t, true), QString(c.h24)) << c.t.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(formatClock(c.t, false), QString(c.h12)) << c.t.toString(Qt::ISODate).toStdString();
  }
  // An invalid time gives an empty string.
  EXPECT_EQ(formatClock(QDateTime(), true), QString());
}

struct WhenCase {
  QDateTime t;
  bool use24h;
  // Matters once the text is a date. A time six days back still reads "Thu 12:00 AM" with this
  // set.
  bool withYear;
  const char* text;
};

void expectWhen(const QDateTime& now, std::initializer_list<WhenCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(formatWhen(c.t, c.use24h, c.withYear, now), QString(c.text))
        << c.t.toString(Qt::ISODate).toStdString() << " seen at " << now.toString(Qt::ISODate).toStdString();
  }
}

TEST(FormatWhen, RecentTimesCountMinutes) {
  const QDateTime now = local(2025, 3, 5, 14, 5);
  // Elapsed time is cut down to whole minutes: 59.999 seconds is still "Just now" and 3599 seconds
  // is "59 min ago". From 3600 seconds on the clock time takes over.
  expectWhen(now, {
                      {now, true, false, "Just now"},
                      {now.addSecs(-59), true, false, "Just now"},
                      {now.addMSecs(-59'999), true, false, "Just now"},
                      {now.addSecs(-60), true, false, "1 min ago"},
                      {now.addSecs(-(59 * 60 + 59)), true, false, "59 min ago"},
                      {now.addSecs(-3600), true, false, "13:05"},
                  });
  // Minutes win over the day: forty minutes ago is not "Yesterday".
  expectWhen(local(2025, 3, 5, 0, 30), {
                                           {local(2025, 3, 4, 23, 50), true, false, "40 min ago"},
                                           {local(2025, 3, 4, 23, 0), true, false, "Yesterday 23:00"},
                                       });
}

TEST(FormatWhen, OlderTimesNameTheDay) {
  const QDateTime now = local(2025, 3, 5, 14, 5);  // a Wednesday
  // Weekday names reach six days back, to Thursday 27 February. Seven days back is a Wednesday
  // like today, so its name would be ambiguous and the date is shown. Future times get the clock
  // alone, even those of tomorrow.
  expectWhen(now, {
                      {local(2025, 3, 5, 0, 0), true, false, "00:00"},
                      {utc(2025, 3, 4, 23, 30), true, false, "00:30"},  // already today in the local zone
                      {now.addSecs(1), true, false, "14:05"},           // in the future
                      {local(2025, 3, 5, 23, 59), false, false, "11:59 PM"},
                      {local(2025, 3, 6, 9, 0), true, false, "09:00"},  // tomorrow
                      {local(2025, 3, 4, 23, 59), true, false, "Yesterday 23:59"},
                      {local(2025, 3, 4, 0, 0), false, false, "Yesterday 12:00 AM"},
                      {local(2025, 3, 3, 23, 59), true, false, "Mon 23:59"},
                      {local(2025, 2, 27, 0, 0), false, true, "Thu 12:00 AM"},
                      {local(2025, 2, 26, 23, 59), true, false, "26 Feb"},
                      {local(2025, 2, 26, 23, 59), true, true, "26 Feb 2025"},
                      {local(2024, 3, 5, 14, 5), false, false, "5 Mar"},
                      {local(2024, 3, 5, 14, 5), false, true, "5 Mar 2024"},
                  });
}

TEST(FormatWhen, DaylightSavingChangesNeitherDaysNorMinutes) {
  // Spring: the night to 31 March is 23 hours long, yet still one day.
  expectWhen(local(2025, 3, 31, 0, 5), {{local(2025, 3, 30, 0, 10), true, false, "Yesterday 00:10"}});
  // The 23-hour day of 30 March lies within both spans, yet the limit of six calendar days stays
  // where it was.
  expectWhen(local(2025, 4, 2, 10, 0), {
                                           {local(2025, 3, 27, 9, 0), true, false, "Thu 09:00"},
                                           {local(2025, 3, 26, 9, 0), true, false, "26 Mar"},
                                       });
  // Minutes are elapsed time: 01:55 winter time to 03:10 summer time is 15 minutes.
  expectWhen(local(2025, 3, 30, 3, 10), {{local(2025, 3, 30, 1, 55), true, false, "15 min ago"}});
  // Autumn: the 25-hour night is one day, and 02:50 summer time is 20 minutes before 02:10 winter time.
  expectWhen(local(2025, 10, 27, 0, 5), {{local(2025, 10, 26, 0, 10), true, false, "Yesterday 00:10"}});
  // Given in UTC because 02:50 and 02:10 both occur twice that night, and a local time would not
  // tell which is meant.
  expectWhen(utc(2025, 10, 26, 1, 10), {{utc(2025, 10, 26, 0, 50), true, false, "20 min ago"}});
}

TEST(FormatWhen, MeasuresFromTheCurrentTime) {
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_EQ(formatWhen(now, true), QString("Just now"));
  // 150 seconds lies midway between two and three minutes, so the text stays the same even if
  // almost 30 seconds pass before the call reads the clock.
  EXPECT_EQ(formatWhen(now.addSecs(-150), true), QString("2 min ago"));
  EXPECT_EQ(formatWhen(QDateTime(), true), QString());
}

TEST(FormatDatePattern, EnglishUnitedStatesNamesInTheLocalZone) {
  // The small numbers show the padding: "d" gives 5, "MM" gives 03 and "SSS" turns 42 milliseconds
  // into 042.
  const QDateTime t = local(2025, 3, 5, 14, 5, 9, 42);
  EXPECT_EQ(formatDatePattern(t, "EEEE, d MMMM y"), QString("Wednesday, 5 March 2025"));
  EXPECT_EQ(formatDatePattern(t, "EEE, d MMM"), QString("Wed, 5 Mar"));
  EXPECT_EQ(formatDatePattern(t, "MM-dd HH:mm:ss.SSS"), QString("03-05 14:05:09.042"));
  // 23:30 UTC is 00:30 of the next day in the local zone, so day, month and year all change.
  EXPECT_EQ(formatDatePattern(utc(2025, 12, 31, 23, 30), "d MMMM y"), QString("1 January 2026"));
}

TEST(Network, LabelsAndIconsByType) {
  // Types are matched exactly, so "WiFi" is treated like an unknown type and gets the general
  // label and icon. The Wi-Fi label holds a non-breaking hyphen, so it is not equal to one typed
  // with a plain hyphen.
  const struct {
    const char* type;
    QString label;
    const char* icon;
  } cases[] = {
      {"wifi", QStringLiteral("Wi\u2011Fi"), "wifi"},
      {"mobile", "Hotspot", "broadcast"},
      {"ethernet", "Ethernet", "network-port"},
      {"vpn", "VPN", "shield-keyhole"},
      {"none", "Offline", "wifi-off"},
      {"other", "Connected", "globe"},
      {"", "Connected", "globe"},
      {"WiFi", "Connected", "globe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(networkLabel(c.type), c.label) << c.type;
    EXPECT_EQ(networkIcon(c.type), QString(c.icon)) << c.type;
  }
}

TEST(DayKey, FourDigitYearTwoDigitMonthAndDay) {
  EXPECT_EQ(dayKey(QDate(2025, 3, 5)), QString("2025-03-05"));
  EXPECT_EQ(dayKey(QDate(2025, 12, 31)), QString("2025-12-31"));
  EXPECT_EQ(dayKey(), dayKey(QDate::currentDate()));
}
