/*
 * Drives CrashReporting with a fake service that lists the operations it receives, so the tests
 * can compare exact sequences. Consent comes from a preferences file, and errors enter through
 * qCritical or ErrorHooks::reportUncaught. CrashReporting, ErrorHooks and AppLog hold state that
 * outlives a test, so SetUp resets the first two before `init` hands over a new service. The last
 * test uses the platform's own client and counts the report files it leaves in a folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/core/app_log.h"
#include "app/core/crash_reporting.h"
#include "tests/support/await_task.h"

namespace {

// A service that records each operation, with the log's last line at the time, and fails where told.
struct FakeService : CrashReportingClient {
  struct Record {
    std::vector<std::string> operations;
    // The log as it was at the latest recorded error, which shows whether logging came first.
    QStringList logWhenRecorded;
    // Operations that begin with this text are refused; empty refuses none.
    std::string failAt;
  };
  // Shared, because the service itself is moved into CrashReporting while the test goes on reading
  // its record.
  std::shared_ptr<Record> record = std::make_shared<Record>();

  QString serviceName() const override { return "Fake reporter"; }
  QCoro::Task<> initialize(const CrashReportingOptions& options) override {
    // An exception thrown here is kept by the coroutine and reaches whoever awaits the task.
    _do("initialize " + options.bundleId.toStdString());
    co_return;
  }
  QCoro::Task<> setCollectionEnabled(bool enabled) override {
    _do(enabled ? "collection on" : "collection off");
    co_return;
  }
  QCoro::Task<> deleteUnsentReports() override {
    _do("delete unsent");
    co_return;
  }
  void recordError(const QString& error, const QString&, const QString& reason, bool fatal) override {
    _recorded("error " + error + " / " + reason + (fatal ? " / fatal" : " / not fatal"));
  }
  void recordToolkitError(const ToolkitError& error) override { _recorded("toolkit " + error.exception); }

  void _do(const std::string& operation) {
    // Every string starts with the empty string, so an empty `failAt` has to be ruled out
    // separately. The throw comes before the push, so a refused operation is not listed.
    if (operation.starts_with(record->failAt) && !record->failAt.empty())
      throw std::runtime_error("service refused " + operation);
    record->operations.push_back(operation);
  }
  void _recorded(const QString& what) {
    record->logWhenRecorded = AppLog::instance().lines();
    record->operations.push_back(what.toStdString());
  }
};

struct CrashReportingTest : ::testing::Test {
  QTemporaryDir dir;
  // Declared after `dir`, whose path its initializer uses.
  engine::PreferencesStore preferences{QDir(dir.path()).filePath("app.json")};
  std::shared_ptr<FakeService::Record> service;

  void SetUp() override {
    CrashReporting::resetForTests();
    ErrorHooks::onToolkitError = nullptr;
    ErrorHooks::onUncaughtError = nullptr;
    AppLog::instance().installHooks();
  }

  void init(std::string failAt = {}) {
    auto client = std::make_unique<FakeService>();
    // Set before the service is handed over, since CrashReporting::init already calls `initialize`
    // on it.
    client->record->failAt = std::move(failAt);
    service = client->record;
    awaitTask(CrashReporting::init(preferences, std::move(client)));
  }

  std::vector<std::string> operations() const { return service->operations; }
  // Looks at the last two lines, so one further line may follow the expected one. The minimum
  // keeps the start inside a log with fewer than two lines.
  bool loggedBeforeRecording(const QString& line) const {
    const QStringList& log = service->logWhenRecorded;
    return std::any_of(log.end() - std::min<qsizetype>(log.size(), 2), log.end(),
                       [&](const QString& l) { return l.endsWith(line); });
  }
  static bool logEndsWith(const QString& text) { return AppLog::instance().lines().last().endsWith(text); }
};

using Ops = std::vector<std::string>;

}  // namespace

TEST_F(CrashReportingTest, StoredConsentIsAppliedAtInit) {
  struct Row {
    std::optional<engine::Value> stored;
    bool enabled;
    Ops operations;
  };
  const Ops on{"initialize com.halvorn.corvane", "collection on"};
  const Ops off{"initialize com.halvorn.corvane", "collection off", "delete unsent"};
  // Consent is on unless false is stored: no value and a value of the wrong type, "no", both leave
  // it on.
  for (const Row& row :
       std::vector<Row>{{std::nullopt, true, on}, {true, true, on}, {false, false, off}, {"no", true, on}}) {
    // The rows share one fixture, so the static state is reset by hand for each.
    SetUp();
    if (row.stored) preferences.set("crashReports", *row.stored);
    init();
    EXPECT_TRUE(CrashReporting::ready());
    EXPECT_EQ(CrashReporting::enabled(), row.enabled);
    EXPECT_EQ(operations(), row.operations);
    preferences.remove("crashReports");
  }
}

TEST_F(CrashReportingTest, ErrorsAreLoggedFirstAndReportedSecond) {
  init();
  qCritical("paint failed");
  // A Qt message reaches the service through the event loop, so the test waits for it: two
  // operations from `init`, then this one. The uncaught error below is recorded before its call
  // returns.
  ASSERT_TRUE(runUntil([&] { return operations().size() == 3; }));
  EXPECT_EQ(operations().back(), "toolkit paint failed");
  EXPECT_TRUE(loggedBeforeRecording(" E Qt error (default): paint failed"));

  EXPECT_TRUE(ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("lost reply"))));
  EXPECT_EQ(operations().back(), "error lost reply / Uncaught error / not fatal");
  EXPECT_TRUE(loggedBeforeRecording(" E Uncaught error: lost reply"));
}

TEST_F(CrashReportingTest, WithoutConsentErrorsAreOnlyLogged) {
  preferences.set("crashReports", false);
  init();
  ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("quiet")));
  EXPECT_TRUE(logEndsWith(" E Uncaught error: quiet"));
  // The three operations of an `init` without consent; the error added none.
  EXPECT_EQ(operations().size(), 3u);

  // Turning consent on adds "collection on" and nothing for "quiet", which is not reported
  // afterwards.
  awaitTask(CrashReporting::setEnabled(true));
  ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("loud")));
  EXPECT_EQ(operations(), (Ops{"initialize com.halvorn.corvane", "collection off", "delete unsent", "collection on",
                               "error loud / Uncaught error / not fatal"}));
}

TEST_F(CrashReportingTest, AServiceThatFailsToStartNeverReports) {
  // The refusal is logged and does not come out of `init` as an exception.
  init("initialize");
  EXPECT_TRUE(logEndsWith(" E Fake reporter init failed: service refused initialize com.halvorn.corvane"));
  EXPECT_FALSE(CrashReporting::ready());
  // Consent given later does not revive a service that failed to start: no further operation
  // reaches it and `enabled` stays false.
  awaitTask(CrashReporting::setEnabled(true));
  ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("unreported")));
  EXPECT_FALSE(CrashReporting::enabled());
  EXPECT_TRUE(operations().empty());
  EXPECT_TRUE(logEndsWith(" E Uncaught error: unreported"));
}

TEST_F(CrashReportingTest, AFailedSettingIsLoggedAndTheNewConsentKept) {
  // `init` gets through because consent is on by default and nothing is deleted then. Withdrawing
  // it first turns collection off, which succeeds, and then fails at the deletion.
  init("delete");
  awaitTask(CrashReporting::setEnabled(false));
  EXPECT_TRUE(logEndsWith(" E Fake reporter setting failed: service refused delete unsent"));
  EXPECT_FALSE(CrashReporting::enabled());
  EXPECT_EQ(operations(), (Ops{"initialize com.halvorn.corvane", "collection on", "collection off"}));
}

TEST_F(CrashReportingTest, TheLocalServiceKeepsReportsOnDiskUntilConsentIsWithdrawn) {
  const QString folder = QDir(dir.path()).filePath("reports");
  awaitTask(CrashReporting::init(preferences, CrashReportingClient::platform(folder)));
  const auto reports = [&] { return QDir(folder).entryList({"*.json"}, QDir::Files).size(); };
  ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("kept")));
  qCritical("also kept");
  // Waits because the qCritical report arrives through the event loop.
  ASSERT_TRUE(runUntil([&] { return reports() == 2; }));

  // Withdrawing consent also deletes the two reports already on disk.
  awaitTask(CrashReporting::setEnabled(false));
  EXPECT_EQ(reports(), 0);
  ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("not kept")));
  awaitTask(CrashReporting::setEnabled(true));
  // The error raised while consent was off was not set aside to be written now.
  EXPECT_EQ(reports(), 0);
  ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("kept again")));
  EXPECT_EQ(reports(), 1);
}
