/*
 * Checks that Qt messages and uncaught errors end up as lines in the application log. The suite
 * installs a recording message handler, opens the log in a temporary folder and then installs the
 * log's hooks on top, so a message passes through the hooks and on to the recorder. The log is one
 * instance shared by the tests, so they compare the lines added since their own fixture was built.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "app/core/app_log.h"
#include "app/core/error_hooks.h"
#include "tests/support/await_task.h"

namespace {

Q_LOGGING_CATEGORY(chartCategory, "tavelin.chart")

QStringList consoleMessages;
void console(QtMsgType, const QMessageLogContext&, const QString& message) { consoleMessages << message; }

// The log's hooks over a handler that stands for the console, with the log in a folder of its own.
struct LogHooks : ::testing::Test {
  static inline QTemporaryDir* dir = nullptr;

  static void SetUpTestSuite() {
    // Has to come before installHooks(), so that the recorder is the previous handler to which the
    // hooks pass messages on.
    qInstallMessageHandler(&console);
    dir = new QTemporaryDir;
    awaitTask(AppLog::instance().init(dir->path()));
    AppLog::instance().installHooks();
  }

  // GoogleTest builds a new fixture for each test, so this index is taken afresh and lines from
  // earlier tests fall before it.
  qsizetype before = AppLog::instance().lines().size();

  QStringList added() const { return AppLog::instance().lines().mid(before); }
  bool addedEndsWith(const QString& text) const {
    const QStringList lines = added();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(text); });
  }
};

QCoro::Task<> failLater() {
  // The wait makes the exception surface from the event loop, after spawn() has returned.
  co_await QCoro::sleepFor(std::chrono::milliseconds(10));
  throw std::runtime_error("late failure");
}

QCoro::Task<> failAtOnce() {
  throw std::logic_error("early failure");
  // Not reached, but it makes this function a coroutine. Without it the throw would leave the call
  // itself instead of being held by the task.
  co_return;
}

}  // namespace

TEST_F(LogHooks, QtMessagesAreLoggedAndStillReachThePreviousHandler) {
  consoleMessages.clear();
  qDebug("debug text");
  qInfo("info text");
  qWarning("warning text");
  qCritical("critical text");
  qCCritical(chartCategory, "bad path");
  drainEvents();
  // Builds that record where a message came from add that place as a stack line.
  const QStringList lines = added().filter(QRegularExpression("^\\S"));
  // The pattern keeps lines that begin with a non-blank, so indented stack lines do not count
  // towards the five.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[0].endsWith(" I debug text"));
  EXPECT_TRUE(lines[1].endsWith(" I info text"));
  EXPECT_TRUE(lines[2].endsWith(" W warning text"));
  EXPECT_TRUE(lines[3].endsWith(" E Qt error (default): critical text"));
  EXPECT_TRUE(lines[4].endsWith(" E Qt error (tavelin.chart): bad path"));
  EXPECT_EQ(consoleMessages, (QStringList{"debug text", "info text", "warning text", "critical text", "bad path"}));
}

TEST_F(LogHooks, MessagesFromOtherThreadsAreLoggedOnTheMainThread) {
  std::unique_ptr<QThread> worker(QThread::create([] { qInfo("from the worker"); }));
  worker->start();
  // The main thread is blocked here, so anything the worker hands to its event loop is handled
  // once runUntil turns that loop.
  worker->wait();
  EXPECT_TRUE(runUntil([&] { return addedEndsWith(" I from the worker"); }));
}

TEST_F(LogHooks, ErrorsEscapingTasksAndGuardedWorkAreLoggedAsUncaught) {
  ErrorHooks::spawn(failAtOnce());
  ErrorHooks::spawn(failLater());
  // An int has no what() text, hence "unknown exception" below.
  ErrorHooks::guard([] { throw 42; });
  EXPECT_TRUE(runUntil([&] { return addedEndsWith(" E Uncaught error: late failure"); }));
  EXPECT_TRUE(addedEndsWith(" E Uncaught error: early failure"));
  EXPECT_TRUE(addedEndsWith(" E Uncaught error: unknown exception"));
}

TEST_F(LogHooks, AnExceptionThatReachesTerminateIsWrittenBeforeTheProcessEnds) {
  // The fast style forks the child without starting the test program again, so the child inherits
  // the open log and its folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const QString file = QDir(dir->path()).filePath("app_log.txt");
  EXPECT_DEATH(
      {
        try {
          throw std::runtime_error("escaped the event loop");
        } catch (...) {
          // Called inside the catch block, where the exception is still the current one and a
          // terminate handler can read its text.
          std::terminate();
        }
      },
      "");
  // The line was written by the child process, so the parent has to look in the file and not in
  // its own lines().
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("E Uncaught error: escaped the event loop\n"));
}
