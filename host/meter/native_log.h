#pragma once

#include <deque>
#include <mutex>

#include <QString>
#include <QStringList>

// The host's log, kept in memory only, which the App's bug report and log viewer read. Any thread
// may write to it.
class NativeLog {
 public:
  static constexpr int maxLines = 400;

  static NativeLog& shared();

  // Appends the current local time ("MM-dd HH:mm:ss.SSS"), a blank and `message`, dropping the oldest
  // lines beyond the last 400.
  void add(const QString& message);
  // Every line, oldest first, joined with line feeds.
  QString text() const;
  QStringList lines() const;

 private:
  mutable std::mutex lock;
  std::deque<QString> held;
};
