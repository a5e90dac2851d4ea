/*
 * Connects the process-wide error hooks to a crash-reporting client held in one shared State. init
 * starts the client, applies the stored consent and then installs the hooks, which check the
 * enabled flag at every error, so a later setEnabled takes effect without installing them again.
 */
#include "app/core/crash_reporting.h"

#include "app/core/app_log.h"

namespace {

struct State {
  std::unique_ptr<CrashReportingClient> client;
  bool ready = false;
  bool enabled = false;
};

State& state() {
  static State s;
  return s;
}

// The local client needs no key; the bundle identifier names the reports.
CrashReportingOptions options() {
  return {.apiKey = {},
          .appId = QStringLiteral("tavelin-linux"),
          .senderId = QStringLiteral("0"),
          .projectId = QStringLiteral("tavelin"),
          .storageBucket = {},
          .bundleId = QStringLiteral("com.halvorn.corvane")};
}

}  // namespace

QCoro::Task<> CrashReporting::init(engine::PreferencesStore& preferences,
                                   std::unique_ptr<CrashReportingClient> client) {
  State& s = state();
  s.client = std::move(client);
  try {
    co_await s.client->initialize(options());
    // Must precede setEnabled, which returns at once while ready is false.
    s.ready = true;
    co_await setEnabled(preferences.getBool(consentKey).value_or(true));
  } catch (...) {
    AppLog::instance().e(s.client->serviceName() + QStringLiteral(" init failed"),
                         ErrorHooks::describe(std::current_exception()));
    co_return;
  }
  _installReportingHooks();
}

QCoro::Task<> CrashReporting::setEnabled(bool enabled) {
  State& s = state();
  if (!s.ready) co_return;
  // Set before the service is asked, so turning reports off stops the forwarding even if the calls
  // below throw.
  s.enabled = enabled;
  try {
    co_await s.client->setCollectionEnabled(enabled);
    if (!enabled) co_await s.client->deleteUnsentReports();
  } catch (...) {
    AppLog::instance().e(s.client->serviceName() + QStringLiteral(" setting failed"),
                         ErrorHooks::describe(std::current_exception()));
  }
}

// Each hook keeps and calls the one it replaces, so the log's hooks must be installed before this
// runs for errors to be logged first.
void CrashReporting::_installReportingHooks() {
  ErrorHooks::onToolkitError = [previous = ErrorHooks::onToolkitError](const ToolkitError& error) {
    if (previous) previous(error);
    if (state().enabled) state().client->recordToolkitError(error);
  };
  ErrorHooks::onUncaughtError = [previous = ErrorHooks::onUncaughtError](const QString& error, const QString& stack) {
    const bool handled = previous && previous(error, stack);
    // Without an earlier handler, handled is false and the error is reported as fatal.
    if (state().enabled) state().client->recordError(error, stack, QStringLiteral("Uncaught error"), !handled);
    return true;
  };
}

bool CrashReporting::ready() { return state().ready; }

bool CrashReporting::enabled() { return state().enabled; }

// With enabled back to false, the hooks that remain do not touch the now null client.
void CrashReporting::resetForTests() { state() = State{}; }
