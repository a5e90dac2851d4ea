/*
 * Runs one speed test for the command line: it prepares the service and its certificates, chooses
 * the database, drives the controller to its end and formats the outcome. All state lives in the
 * runSpeedTest coroutine, whose locals depend on one another, so their order of declaration
 * matters: they are destroyed in reverse.
 */
#include "cli/speed_test_command.h"

#include <cstdio>
#include <memory>

#include <curl/curl.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "app/core/app_log.h"
#include "app/data/history_db.h"
#include "app/features/history/history_controller.h"
#include "app/features/speedtest/speed_test_controller.h"
#include "cli/cli_errors.h"
#include "cli/result_text.h"
#include "cli/speed_test_progress.h"
#include "engine/preferences_store.h"

namespace {

// The certificate authorities libcurl trusts by default, followed by those of `extraFile`, in a
// temporary file: --cacert adds to the system's authorities rather than replacing them.
std::unique_ptr<QTemporaryFile> trustBundle(const QString& extraFile) {
  QFile extra(extraFile);
  if (!extra.open(QIODevice::ReadOnly))
    throw CommandFailure("cannot read the certificate file " + extraFile + ": " + extra.errorString());
  const QByteArray pem = extra.readAll();
  // Looks only for the PEM marker, so a file of another kind is refused here with a clear message;
  // the certificates themselves are not parsed.
  if (!pem.contains("-----BEGIN CERTIFICATE-----")) throw CommandFailure(extraFile + " holds no PEM certificate");
  QByteArray bundle;
  // cainfo is null when libcurl has no default bundle file. The added newline keeps the BEGIN line
  // of the extra file from joining an unterminated last line.
  if (const char* system = curl_version_info(CURLVERSION_NOW)->cainfo) {
    QFile systemFile(QString::fromLocal8Bit(system));
    if (systemFile.open(QIODevice::ReadOnly)) bundle = systemFile.readAll() + '\n';
  }
  bundle += pem;
  auto file = std::make_unique<QTemporaryFile>();
  // The file is handed on by name, so its bytes must have left Qt's buffer before anyone else
  // opens it.
  if (!file->open() || file->write(bundle) != bundle.size() || !file->flush())
    throw CommandFailure("cannot write a temporary certificate file: " + file->errorString());
  return file;
}

// The path is taken by value because a coroutine may outlive the caller's argument while it is
// suspended, and the error message still needs it.
QCoro::Task<std::shared_ptr<HistoryDb>> openHistory(QString path) {
  try {
    co_return co_await HistoryDb::open(path);
  } catch (const DatabaseError& error) {
    throw CommandFailure("cannot open the speed-test history " + path + ": " + QString::fromUtf8(error.what()));
  }
}

// The test length chosen in the window's settings, 10 seconds unless one of the other lengths was chosen.
int settingsTestSeconds() {
  const engine::PreferencesStore preferences(engine::PreferencesStore::defaultPath("app"));
  const std::optional<std::int64_t> seconds = preferences.getInt("testSeconds");
  // A stored 6 or 15 is used as it is; a stored 30, or no value, gives 10.
  return seconds && (*seconds == 6 || *seconds == 15) ? int(*seconds) : 10;
}

// The controller logs the technical reason of a failure beside the message it shows.
QString failureDetail() {
  static const QString marker = QStringLiteral("Speed test failed: ");
  const QStringList lines = AppLog::instance().lines();
  // Searches from the newest line back, so an earlier failure in the log cannot be reported in
  // place of the latest one.
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    const qsizetype at = line->indexOf(marker);
    if (at >= 0) return line->mid(at + marker.size());
  }
  return {};
}

}  // namespace

QCoro::Task<QString> runSpeedTest(SpeedTestRequest request, bool showProgress) {
  SpeedTestService service;
  if (request.server) service.base = *request.server;
  // Declared outside the block below because destroying the object deletes the temporary file,
  // which has to last for the whole test.
  std::unique_ptr<QTemporaryFile> bundle;
  if (!request.caFile.isEmpty()) {
    bundle = trustBundle(request.caFile);
    service.caFile = bundle->fileName();
  }

  // Without saving, the result goes to a throwaway database that the controller can write as usual.
  std::optional<QTemporaryDir> scratch;
  // Being declared before the history, the folder is removed only after the history controller is
  // gone.
  if (!request.save) scratch.emplace();
  const QString historyPath = scratch ? scratch->filePath("speed_tests.db") : HistoryDb::defaultPath();
  HistoryController history(co_await openHistory(historyPath));

  // Keeps a hold on the engine the controller asks for, since the serving site's colo and city are
  // read from it after the test.
  std::shared_ptr<SpeedTestEngine> engine;
  SpeedTestController controller(history, [&engine, service](int seconds) {
    engine = std::make_shared<SpeedTestEngine>(std::chrono::seconds(seconds), service);
    return engine;
  });
  std::unique_ptr<SpeedTestProgress> progress;
  // Progress goes to standard error, which leaves standard output to the result.
  if (showProgress) progress = std::make_unique<SpeedTestProgress>(controller, stderr);

  // The argument of value_or is evaluated in any case, so the preferences are read even when the
  // request names a length.
  co_await controller.start(request.seconds.value_or(settingsTestSeconds()));
  const std::optional<SpeedTestResult>& result = controller.lastResult();
  if (controller.phase() != TestPhase::done || !result || !engine) {
    QString message = controller.error().value_or(QStringLiteral("The speed test did not finish."));
    if (const QString detail = failureDetail(); !detail.isEmpty()) message += " (" + detail + ")";
    throw CommandFailure(message);
  }
  const ServedBy site{engine->colo, engine->city};
  co_return request.json ? testJson(*result, site) + u'\n' : testText(*result, site);
}
