// tavelin-cli: Tavelin's speed test, data usage, speed-test history and metrics from the command line. It
// reads the same files as Tavelin (the usage store read-only) and saves speed tests to the same history.

#include <unistd.h>

#include <cstdio>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTimer>

#include "app/data/history_db.h"
#include "cli/cli_errors.h"
#include "cli/command_line.h"
#include "cli/history_command.h"
#include "cli/metrics_command.h"
#include "cli/speed_test_command.h"
#include "cli/usage_command.h"
#include "engine/preferences_store.h"
#include "host/metering/usage_store.h"

namespace {

void print(FILE* stream, const QString& text) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}

QCoro::Task<QString> perform(const CliCommand& command) {
  if (const auto* help = std::get_if<HelpRequest>(&command)) co_return help->text;
  if (const auto* usage = std::get_if<UsageRequest>(&command)) co_return usageReport(*usage, UsageStore::defaultPath());
  if (const auto* history = std::get_if<HistoryRequest>(&command)) {
    const QList<SpeedTestResult> results = co_await storedResults(HistoryDb::defaultPath());
    co_return historyReport(results, history->format);
  }
  if (const auto* metrics = std::get_if<MetricsRequest>(&command))
    co_return metricsReport(
        *metrics, {UsageStore::defaultPath(), HistoryDb::defaultPath(), engine::PreferencesStore::defaultPath("host")});
  const bool onTerminal = isatty(STDERR_FILENO) == 1;
  co_return co_await runSpeedTest(std::get<SpeedTestRequest>(command), onTerminal);
}

// Runs the command, prints its output or its failure, and ends the event loop with the exit status.
QCoro::Task<> run(CliCommand command) {
  int status = exit_status::ok;
  try {
    print(stdout, co_await perform(command));
  } catch (const CommandFailure& failure) {
    print(stderr, QStringLiteral("tavelin-cli: %1\n").arg(QString::fromUtf8(failure.what())));
    status = exit_status::failed;
  } catch (const std::exception& error) {
    print(stderr, QStringLiteral("tavelin-cli: %1\n").arg(QString::fromUtf8(error.what())));
    status = exit_status::failed;
  }
  QCoreApplication::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The same name as Tavelin's, so the same data folders.
  QCoreApplication::setApplicationName("Tavelin");

  std::optional<CliCommand> command;
  try {
    command = parseCommandLine(QCoreApplication::arguments().mid(1), QDate::currentDate());
  } catch (const UsageError& error) {
    print(stderr, QStringLiteral("tavelin-cli: %1\nTry 'tavelin-cli --help'.\n").arg(QString::fromUtf8(error.what())));
    return exit_status::badUsage;
  }
  std::optional<QCoro::Task<>> running;
  QTimer::singleShot(0, &app, [&] { running.emplace(run(*command)); });
  return QCoreApplication::exec();
}
