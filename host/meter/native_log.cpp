/*
 * Keeps recent lines in one object created on first use; a mutex guards both appending and copying
 * out, so a reader gets a consistent snapshot.
 */
#include "host/meter/native_log.h"

#include <QDateTime>

NativeLog& NativeLog::shared() {
  static NativeLog log;
  return log;
}

void NativeLog::add(const QString& message) {
  std::lock_guard guard(lock);
  held.push_back(QDateTime::currentDateTime().toString("MM-dd HH:mm:ss.zzz") + ' ' + message);
  while (held.size() > maxLines) held.pop_front();
}

QString NativeLog::text() const { return lines().join('\n'); }

QStringList NativeLog::lines() const {
  std::lock_guard guard(lock);
  return QStringList(held.begin(), held.end());
}
