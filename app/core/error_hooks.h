#pragma once

#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>
#include <QString>
#include <QtGlobal>

// An error that Qt reports through its message handler at the critical or fatal level: the
// toolkit's own error report.
struct ToolkitError {
  QString exception;  // the message text
  QString stack;      // where Qt reported it ("function (file:line)"), when the build records that
  QString library;    // the logging category, "default" for plain qCritical()
  QString context;    // "critical" or "fatal"
};

// The App's three error and print hooks, each a replaceable handler. Whoever replaces one keeps the
// handler it replaced and calls it, so the log sees every error first and crash reporting second.
//
// What reaches them:
// - every Qt message (qDebug, qInfo and qWarning go to `onPrint`; qCritical and qFatal to
//   `onToolkitError`), from any thread; messages from other threads are handed to the main thread;
// - exceptions that escape a coroutine started with `spawn` or work run through `guard` go to
//   `onUncaughtError`, and the program goes on;
// - an exception that reaches std::terminate (it escaped everything else, an event handler
//   included) also goes to `onUncaughtError`; then `beforeAbort` runs and the program ends as before.
// Qt's previous message handler and the previous terminate handler always run as well.
class ErrorHooks {
 public:
  using PrintHandler = std::function<void(QtMsgType type, const QString& message)>;
  using ToolkitErrorHandler = std::function<void(const ToolkitError& error)>;
  // Answers whether the error was handled.
  using UncaughtErrorHandler = std::function<bool(const QString& error, const QString& stack)>;

  static inline PrintHandler onPrint;
  static inline ToolkitErrorHandler onToolkitError;
  static inline UncaughtErrorHandler onUncaughtError;
  // Runs right before the process aborts (a fatal Qt message, std::terminate).
  static inline std::function<void()> beforeAbort;

  // Puts the Qt message handler and the terminate handler in place; later calls do nothing.
  static void install();

  // Hands an exception to `onUncaughtError`; returns its answer (false when there is none).
  static bool reportUncaught(std::exception_ptr error, const QString& stack = {});
  // The same for an error that reached the main thread as its text (from a worker thread).
  static bool reportUncaught(const QString& error, const QString& stack);
  // The text of an exception: its what() when it has one.
  static QString describe(std::exception_ptr error);

  // Runs `work`; an exception that escapes it is reported instead of propagating.
  static void guard(const std::function<void()>& work);

  // Lets a task run on by itself; an exception that escapes it is reported.
  template <typename T>
  static void spawn(QCoro::Task<T> task) {
    _awaitReporting(std::move(task));
  }

 private:
  template <typename T>
  static QCoro::Task<> _awaitReporting(QCoro::Task<T> task) {
    try {
      co_await task;
    } catch (...) {
      reportUncaught(std::current_exception());
    }
  }
};
