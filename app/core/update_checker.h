#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include "engine/preferences_store.h"
#include "engine/value.h"

enum class UpdateStatus { idle, checking, upToDate, available, installing, error };

// A downloadable update file; kept as it was stored, only valid with all four entries of their types.
struct UpdatePackage {
  QString url;
  std::int64_t size = 0;
  QString sha256;  // lower case
  QString signature;

  static std::optional<UpdatePackage> fromJson(const QByteArray& json);
  QByteArray toJson() const;
  bool operator==(const UpdatePackage&) const = default;
};

// The latest known release.
struct ReleaseInfo {
  QString version;  // normalised
  QString url;      // the page or file that the update opens
  std::optional<std::int64_t> build;
  std::optional<UpdatePackage> package;

  // The release of the website's description, from its "macos" entry; none when it offers nothing.
  // An entry that is null counts as left out. Throws UpdateCheckError when an entry has the wrong type
  // or the release's address is not HTTPS.
  static std::optional<ReleaseInfo> fromWebsite(const QJsonObject& description);
  bool operator==(const ReleaseInfo&) const = default;
};

// The host updater's state as it sends it.
struct UpdaterState {
  std::optional<QString> version;
  std::optional<QDateTime> checked;
  bool failed = false;
  bool cancelled = false;  // the user cancelled the last check: it found nothing new

  static UpdaterState fromMap(const engine::Map& map);
};

// Why a website check failed; its text is what the debug output shows.
class UpdateCheckError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "v1.4.2+17" and "1.4.2-beta" both give "1.4.2".
QString normalizeVersion(const QString& version);
// -1, 0 or 1 by the first three dotted numbers of the normalised versions; a part that is missing or
// not a number counts as 0.
int compareVersions(const QString& a, const QString& b);

// Fetches "/version.json" of the website at `base` over HTTPS (connecting within 10 s, answering
// within 15 s, following up to five HTTPS redirects, at most 64 KB), with the certificate verified
// against `caFile` when given, else the system's store. Throws UpdateCheckError with the reason.
QCoro::Task<std::optional<ReleaseInfo>> fetchFromWebsite(QUrl base, QString caFile = {});

// This App's version and build number as the platform reports them.
struct AppVersion {
  QString version;
  QString build;
};

// Tells whether a newer version exists and starts the update. With the host's native updater it
// mirrors the host's state and asks the host to check; without one it fetches the release description
// from the website itself. The mode is fixed by `init`. Announces every change with `changed()`.
class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  using ReleaseFetcher = std::function<QCoro::Task<std::optional<ReleaseInfo>>()>;
  using VersionSource = std::function<QCoro::Task<AppVersion>()>;

  static constexpr std::int64_t kDueAfterSeconds = 7 * 86400;
  static constexpr std::int64_t kRetryAfterFailureSeconds = 86400;
  static constexpr int kVersionWaitMs = 5000;

  // Reads the stored state and starts `init`. Without a fetcher the website is asked; without a
  // version source the application's version and its "buildNumber" property are read.
  explicit UpdateChecker(engine::PreferencesStore& preferences, ReleaseFetcher fetch = {}, VersionSource version = {},
                         QObject* parent = nullptr);
  ~UpdateChecker() override;

  // Runs once; every caller waits for the same run.
  QCoro::Task<> init();
  // Runs a check, or joins the running one; a visible call makes a quiet running check visible.
  QCoro::Task<> check(bool silent = false);
  QCoro::Task<> checkIfDue();
  // The address to open for the update; none when the host's updater takes over (or nothing is known).
  QCoro::Task<std::optional<QUrl>> startUpdate();
  void _onUpdater(const UpdaterState& state);
  // Stops receiving the host's updater calls.
  void dispose();

  bool isDue() const;
  bool updateAvailable() const;
  QString currentName() const;
  QString latestName() const;

  UpdateStatus status() const { return shownStatus; }
  QString currentVersion() const { return version; }
  std::optional<std::int64_t> currentBuild() const { return build; }
  const std::optional<ReleaseInfo>& latest() const { return latestRelease; }
  std::optional<QDateTime> lastChecked() const { return checkedAt; }
  std::optional<QDateTime> lastFailed() const { return failedAt; }
  bool isNative() const { return native; }

 signals:
  void changed();

 private:
  QCoro::Task<> _init();
  QCoro::Task<> _run(bool silent);
  QCoro::Task<> _checkNative(bool silent);
  QCoro::Task<> _checkWebsite(bool silent);
  void _storeSuccess(const std::optional<ReleaseInfo>& release);
  void _mirror(const UpdaterState& state);
  bool _sameName() const;
  void _setStatus(UpdateStatus value);
  // Writes one preference (null removes it); a failed write is logged.
  void _store(const std::string& key, engine::Value value);

  engine::PreferencesStore& preferences;
  ReleaseFetcher fetch;
  VersionSource versionSource;
  QString version;
  std::optional<std::int64_t> build;
  std::optional<ReleaseInfo> latestRelease;
  std::optional<QDateTime> checkedAt;
  std::optional<QDateTime> failedAt;
  UpdateStatus shownStatus = UpdateStatus::idle;
  bool native = false;
  bool askedHost = false;
  bool loud = false;
  std::optional<QFuture<void>> initRun;
  std::optional<QFuture<void>> pending;
};
