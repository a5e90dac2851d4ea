#pragma once

#include <deque>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "app/core/app_paths.h"

// The App's one log: the recent lines of this session and the tail of the previous one, kept in
// memory and mirrored to "app_log.txt". Main thread only. No failure of the log reaches its caller.
//
// A line is "MM-dd HH:mm:ss.SSS L text" (local time, level letter I, W or E); an error's stack
// continues on lines that start with four blanks.
class AppLog {
 public:
  static constexpr int maxLineLength = 500;
  static constexpr int maxLines = 600;
  static constexpr int previousSessionLines = 300;
  static constexpr int maxStackLines = 12;
  static constexpr int flushDelayMs = 2000;
  static inline const QString fileName = QStringLiteral("app_log.txt");
  static inline const QString previousSessionMarker = QStringLiteral("─── previous session ends ───");

  // The App's log, made on first use and kept until the process ends.
  static AppLog& instance();

  // The App uses `instance()`; a separate log is for checking the log itself.
  AppLog();
  AppLog(const AppLog&) = delete;
  AppLog& operator=(const AppLog&) = delete;

  // Finds the mirror file in `directory` (made when missing) and takes over the previous session's
  // last lines from it. Any failure leaves the log in memory only for this session.
  QCoro::Task<> init(QString directory = databasesDirectory());
  // Routes Qt's messages, toolkit errors and uncaught errors into this log.
  void installHooks();

  void i(const QString& text);
  void w(const QString& text);
  // A failure: "message: error" at level E, the stack's first lines after it; written at once.
  void e(const QString& message, const QString& error, const QString& stack = {});

  // A copy of the buffer, oldest first.
  QStringList lines() const;
  // The mirror file, when this session has one.
  const std::optional<QString>& file() const { return logFile; }

  // Writes the buffer to the mirror file now (before the process ends).
  void flushNow();

 private:
  void _add(QChar level, const QString& text);
  void _push(QString line);
  void _scheduleFlush(bool immediate = false);
  void _loadPreviousSession(const QString& path);

  std::deque<QString> buffer;
  std::optional<QString> logFile;
  QTimer flushTimer;
};
