#pragma once

#include <QLocale>

// Whether the desktop shows times on a 24-hour clock: its locale's short time format has no AM/PM part.
inline bool systemUses24HourClock() {
  return !QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
}
