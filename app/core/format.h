#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "app/core/test_unit.h"

// The App's number, rate, duration, date and network-name texts. Amounts of data step by 1,024, rates in
// bits by 1,000. Pure functions: bad numbers (zero, negative, not-a-number, infinite) read as zero, and an
// invalid date-time gives an empty text.

// A number and its unit, drawn apart or shown together as "12.3 Mbps".
struct SpeedParts {
  QString number;
  QString unit;

  QString toString() const { return number + u' ' + unit; }
  bool operator==(const SpeedParts&) const = default;
};

// "512 B", "12 KB", "3.4 MB", "1.23 GB", "1.00 TB".
QString formatBytes(double bytes);
// formatBytes split into its number and unit.
SpeedParts bytesParts(double bytes);

// A live rate: "Kbps"/"Mbps"/"Gbps" when `bits`, else "KB/s"/"MB/s"/"GB/s".
SpeedParts formatLiveSpeed(bool bits, double bytesPerSecond);
// A speed-test result in the chosen unit; megabits switch to "Gbps" from 9,999.5 on.
SpeedParts formatTestSpeed(TestUnit unit, double megabitsPerSecond);
// formatTestSpeed's number alone when its unit is the setting's own, else "12.0 Gbps".
QString testSpeedValue(TestUnit unit, double megabitsPerSecond);

// "--" for none, "4.2" below 10, "18" from 10 on.
QString formatMs(std::optional<double> ms);

// "14:05" or "2:05 PM", in the local time zone.
QString formatClock(const QDateTime& t, bool use24h);
// "Just now", "5 min ago", "14:05", "Yesterday 14:05", "Mon 14:05", "5 Mar" or, `withYear`, "5 Mar 2025".
QString formatWhen(const QDateTime& t, bool use24h, bool withYear = false);
// The same, relative to `now` instead of the current time.
QString formatWhen(const QDateTime& t, bool use24h, bool withYear, const QDateTime& now);

// A local date-time in a Unicode date pattern ("EEEE, d MMMM y") of the English (United States) locale.
QString formatDatePattern(const QDateTime& t, const QString& pattern);

// The display name and the icon name of a network type from the host ("wifi", "mobile", ...).
QString networkLabel(const QString& type);
QString networkIcon(const QString& type);

// The key that names a day of usage on both sides: "yyyy-MM-dd".
QString dayKey(const QDate& date = QDate::currentDate());
