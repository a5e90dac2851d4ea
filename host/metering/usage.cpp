/*
 * Builds row keys in local time, independent of the user's language.
 */
#include "host/metering/usage.h"

#include <QLocale>

std::string usageKey(const QDateTime& date, const QString& pattern) {
  return QLocale::c().toString(date.toLocalTime(), pattern).toStdString();
}
