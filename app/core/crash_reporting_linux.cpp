/*
 * Keeps error reports as JSON files in one folder. Callers run initialize first, which makes the
 * folder and stores the bundle identifier, then switch collection on. recordError and
 * recordToolkitError both build a JSON object and hand it to _keep, which writes it only while
 * collection is on. The coroutines await nothing, so their work is done when the call returns, and
 * a failure is thrown when the caller awaits the task.
 */
#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include "app/core/crash_reporting.h"

namespace {

// Without a reporting service on this platform, reports stay on disk, one JSON file each, until the
// user's consent is withdrawn, which deletes them.
class LocalCrashReportingClient : public CrashReportingClient {
 public:
  explicit LocalCrashReportingClient(QString folder) : folder(std::move(folder)) {}

  QString serviceName() const override { return QStringLiteral("Crash reporting"); }

  QCoro::Task<> initialize(const CrashReportingOptions& options) override {
    if (options.bundleId.isEmpty()) throw std::invalid_argument("no bundle identifier");
    // mkpath also succeeds when the folder already exists, so later runs pass here.
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    bundleId = options.bundleId;
    co_return;
  }

  QCoro::Task<> setCollectionEnabled(bool enabled) override {
    collecting = enabled;
    co_return;
  }

  QCoro::Task<> deleteUnsentReports() override {
    QDir reports(folder);
    // A folder that does not exist lists no files, so nothing is deleted and nothing fails. The
    // first file that cannot be removed ends the loop and leaves the rest.
    for (const QString& name : reports.entryList({QStringLiteral("*.json")}, QDir::Files))
      if (!reports.remove(name)) throw std::runtime_error("cannot delete the report " + name.toStdString());
    co_return;
  }

  void recordError(const QString& error, const QString& stack, const QString& reason, bool fatal) override {
    _keep({{"kind", "error"}, {"error", error}, {"stack", stack}, {"reason", reason}, {"fatal", fatal}});
  }

  void recordToolkitError(const ToolkitError& error) override {
    _keep({{"kind", "toolkit"},
           {"error", error.exception},
           {"stack", error.stack},
           {"library", error.library},
           {"context", error.context},
           {"fatal", false}});
  }

 private:
  void _keep(QJsonObject report) const {
    if (!collecting) return;
    report.insert("bundleId", bundleId);
    report.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // A fresh UUID keeps two reports from the same millisecond apart. The file appears under this
    // name only at commit.
    QSaveFile file(QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".json"));
    if (file.open(QIODevice::WriteOnly)) {
      file.write(QJsonDocument(report).toJson());
      file.commit();
    }
  }

  QString folder;
  QString bundleId;
  bool collecting = false;
};

}  // namespace

std::unique_ptr<CrashReportingClient> CrashReportingClient::platform(const QString& folder) {
  return std::make_unique<LocalCrashReportingClient>(folder);
}

QString CrashReportingClient::defaultFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("crash_reports");
}
