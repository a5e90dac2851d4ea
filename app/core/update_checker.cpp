/*
 * Decides whether a newer release exists and keeps the status, the known release and the check
 * times. init settles the mode once; each check waits for it, then either asks the host, whose
 * answer arrives through _onUpdater, or fetches the website's description itself. Website results
 * go to the preferences, from which the constructor restores them at the next start. Runs are
 * shared as futures, so a call can join one under way. The checker may be deleted while a
 * coroutine waits, so members are touched again only after a QPointer check.
 */
#include "app/core/update_checker.h"

#include <cmath>
#include <memory>

#include <qcoro/qcorofuture.h>
#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>

#include "app/core/app_config.h"
#include "app/core/app_log.h"
#include "app/core/error_hooks.h"
#include "app/core/meter_channel.h"
#include "app/core/update_fetch.h"

namespace {

const std::string kLastChecked = "update.lastChecked";
const std::string kLastFailed = "update.lastFailed";
const std::string kLatestVersion = "update.latestVersion";
const std::string kLatestUrl = "update.latestUrl";
const std::string kLatestBuild = "update.latestBuild";
const std::string kLatestPackage = "update.latestPackage";

// A time that has not come yet (the clock was set back, or the preferences were restored) says nothing
// about when the last check was.
std::optional<QDateTime> past(const std::optional<QDateTime>& time, const QDateTime& now) {
  return time && *time <= now ? time : std::nullopt;
}

std::optional<QDateTime> storedTime(const engine::PreferencesStore& preferences, const std::string& key) {
  const std::optional<std::int64_t> ms = preferences.getInt(key);
  if (!ms) return std::nullopt;
  return past(QDateTime::fromMSecsSinceEpoch(*ms), QDateTime::currentDateTime());
}

// Only an HTTPS address is opened for an update: the website's answer is outside input.
bool isHttps(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

std::optional<ReleaseInfo> storedRelease(const engine::PreferencesStore& preferences) {
  const std::optional<std::string> version = preferences.getString(kLatestVersion);
  const std::optional<std::string> url = preferences.getString(kLatestUrl);
  // Version and address are both needed; build and package may be missing. The address is tested
  // again because what was stored may have changed outside the App.
  if (!version || !url || !isHttps(QString::fromStdString(*url))) return std::nullopt;
  ReleaseInfo release{QString::fromStdString(*version), QString::fromStdString(*url), preferences.getInt(kLatestBuild),
                      std::nullopt};
  if (const std::optional<std::string> package = preferences.getString(kLatestPackage))
    release.package = UpdatePackage::fromJson(QByteArray::fromStdString(*package));
  return release;
}

// A JSON number that is a whole number.
std::optional<std::int64_t> wholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // A double holds whole numbers exactly up to 2^53, about 9.007e15, so the bound keeps the
  // conversion exact: 17.0 gives 17, while 17.5 and 1e16 give none.
  if (number != std::floor(number) || std::abs(number) > 9.0e15) return std::nullopt;
  return std::int64_t(number);
}

// Finishes the promise on both paths, as a waiter would otherwise hang after an error. The error
// itself goes on to whoever spawned this task; waiters only learn that the run is over.
QCoro::Task<> settleWith(QCoro::Task<> work, std::shared_ptr<QPromise<void>> promise) {
  try {
    co_await std::move(work);
  } catch (...) {
    promise->finish();
    throw;
  }
  promise->finish();
}

// Starts `work` and gives a future that every caller can wait for.
QFuture<void> shared(QCoro::Task<> work) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  ErrorHooks::spawn(settleWith(std::move(work), promise));
  return future;
}

using VersionPromise = std::shared_ptr<QPromise<std::optional<AppVersion>>>;

// The timer and the platform's answer both end here, and the first one wins: the later call finds
// the future finished and leaves it alone. Finishing without a result stands for no answer.
void settleVersion(const VersionPromise& promise, std::optional<AppVersion> version) {
  if (promise->future().isFinished()) return;
  if (version) promise->addResult(*version);
  promise->finish();
}

QCoro::Task<> askVersion(UpdateChecker::VersionSource source, VersionPromise promise) {
  std::optional<AppVersion> version;
  try {
    version = co_await source();
  } catch (...) {
  }
  settleVersion(promise, version);
}

// The platform's answer, or none when it fails or takes longer than `ms`.
QCoro::Task<std::optional<AppVersion>> versionWithin(UpdateChecker::VersionSource source, int ms) {
  // Shared ownership, because the timer still holds the promise after a quick answer, and a slow
  // source still holds it after the timer has fired.
  auto promise = std::make_shared<QPromise<std::optional<AppVersion>>>();
  promise->start();
  QFuture<std::optional<AppVersion>> answer = promise->future();
  QTimer::singleShot(ms, QCoreApplication::instance(), [promise] { settleVersion(promise, std::nullopt); });
  ErrorHooks::spawn(askVersion(std::move(source), promise));
  co_await answer;
  if (answer.resultCount() == 0) co_return std::nullopt;
  co_return answer.result();
}

QCoro::Task<AppVersion> applicationVersion() {
  co_return AppVersion{QCoreApplication::applicationVersion(),
                       QCoreApplication::instance()->property("buildNumber").toString()};
}

QCoro::Task<std::optional<ReleaseInfo>> fetchDefault() { co_return co_await fetchFromWebsite(AppConfig::website()); }

}  // namespace

std::optional<UpdatePackage> UpdatePackage::fromJson(const QByteArray& json) {
  const QJsonDocument document = QJsonDocument::fromJson(json);
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const std::optional<std::int64_t> size = wholeNumber(object.value(QLatin1String("size")));
  const QJsonValue url = object.value(QLatin1String("url"));
  const QJsonValue sha256 = object.value(QLatin1String("sha256"));
  const QJsonValue signature = object.value(QLatin1String("signature"));
  if (!size || !url.isString() || !sha256.isString() || !signature.isString()) return std::nullopt;
  return UpdatePackage{url.toString(), *size, sha256.toString().toLower(), signature.toString()};
}

QByteArray UpdatePackage::toJson() const {
  const QJsonObject object{{"url", url}, {"size", double(size)}, {"sha256", sha256}, {"signature", signature}};
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ReleaseInfo> ReleaseInfo::fromWebsite(const QJsonObject& description) {
  const QJsonValue entry = description.value(QLatin1String("macos"));
  if (!entry.isObject()) return std::nullopt;
  const QJsonObject release = entry.toObject();
  // null stands for an entry left out.
  for (const char* key : {"version", "url", "notes"}) {
    const QJsonValue value = release.value(QLatin1String(key));
    if (!value.isUndefined() && !value.isNull() && !value.isString())
      throw UpdateCheckError(std::string("The release's \"") + key + "\" is not a text");
  }
  const QJsonValue version = release.value(QLatin1String("version"));
  const QJsonValue url = release.value(QLatin1String("url"));
  if (!version.isString() || !url.isString()) return std::nullopt;
  if (!isHttps(url.toString())) throw UpdateCheckError("The release's \"url\" is not an HTTPS address");
  // A build that is no whole number is dropped, not refused. The package stays none, so storing
  // this release removes one stored earlier.
  return ReleaseInfo{normalizeVersion(version.toString()), url.toString(),
                     wholeNumber(release.value(QLatin1String("build"))), std::nullopt};
}

UpdaterState UpdaterState::fromMap(const engine::Map& map) {
  UpdaterState state;
  if (const engine::Value* version = map.find("version"); version && version->isString())
    state.version = version->toQString();
  if (const engine::Value* checked = map.find("checked"); checked && checked->isNumber())
    state.checked = QDateTime::fromMSecsSinceEpoch(checked->intOr(0));
  if (const engine::Value* failed = map.find("failed"); failed && failed->isBool())
    state.failed = failed->boolOr(false);
  if (const engine::Value* cancelled = map.find("cancelled"); cancelled && cancelled->isBool())
    state.cancelled = cancelled->boolOr(false);
  return state;
}

QString normalizeVersion(const QString& version) {
  QString text = version.trimmed();
  if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V'))) text.remove(0, 1);
  text = text.section(QLatin1Char('+'), 0, 0);
  return text.section(QLatin1Char('-'), 0, 0);
}

// Parts compare as numbers, not text: "1.10" against "1.9.5" gives 1, since 10 is above 9 in the
// second part. "1.4" and "1.4.0" give 0, and a fourth part is never looked at.
int compareVersions(const QString& a, const QString& b) {
  const QStringList left = normalizeVersion(a).split(QLatin1Char('.'));
  const QStringList right = normalizeVersion(b).split(QLatin1Char('.'));
  const auto part = [](const QStringList& parts, int i) { return i < parts.size() ? parts[i].toLongLong() : 0; };
  for (int i = 0; i < 3; ++i) {
    const long long l = part(left, i), r = part(right, i);
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

QCoro::Task<std::optional<ReleaseInfo>> fetchFromWebsite(QUrl base, QString caFile) {
  const QUrl url(base.toString(QUrl::StripTrailingSlash) + QStringLiteral("/version.json"));
  const HttpAnswer answer = co_await httpsGet(url, caFile, "Corvane-UpdateCheck");
  if (!answer.error.isEmpty()) throw UpdateCheckError(answer.error.toStdString());
  if (answer.status != 200) throw UpdateCheckError("Website responded " + std::to_string(answer.status));
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(answer.body);
  if (utf8.hasError()) throw UpdateCheckError("The release description is not UTF-8 text");
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
  if (parseError.error != QJsonParseError::NoError)
    throw UpdateCheckError("The release description is not JSON: " + parseError.errorString().toStdString());
  if (!document.isObject()) throw UpdateCheckError("The release description is not a JSON object");
  co_return ReleaseInfo::fromWebsite(document.object());
}

// The preferences are held by reference and must outlive the checker. The stored release and times
// are read before init starts, so latest() and isDue() can answer while the platform is still
// being asked.
UpdateChecker::UpdateChecker(engine::PreferencesStore& preferences, ReleaseFetcher fetch, VersionSource version,
                             QObject* parent)
    : QObject(parent),
      preferences(preferences),
      fetch(fetch ? std::move(fetch) : ReleaseFetcher(&fetchDefault)),
      versionSource(version ? std::move(version) : VersionSource(&applicationVersion)),
      latestRelease(storedRelease(preferences)),
      checkedAt(storedTime(preferences, kLastChecked)),
      failedAt(storedTime(preferences, kLastFailed)) {
  ErrorHooks::spawn(init());
}

UpdateChecker::~UpdateChecker() { dispose(); }

void UpdateChecker::dispose() {
  // The hook captures this checker, so it must be gone before the object is. Only native mode
  // installs it.
  if (native) MeterChannel::onUpdater = nullptr;
}

QCoro::Task<> UpdateChecker::init() {
  // The future stays after the run has finished, so later calls pass straight through. The wait
  // below uses a copy, which does not depend on the member if the checker is deleted meanwhile.
  if (!initRun) initRun = shared(_init());
  co_await QFuture<void>(*initRun);
}

QCoro::Task<> UpdateChecker::_init() {
  QPointer<UpdateChecker> self(this);
  if (version.isEmpty()) {
    const std::optional<AppVersion> platform = co_await versionWithin(versionSource, kVersionWaitMs);
    if (!self) co_return;
    if (platform) {
      version = platform->version;
      bool numeric = false;
      const std::int64_t number = platform->build.toLongLong(&numeric);
      if (!build && numeric) build = number;
    }
  }
  // No state from the host means website mode for good, as this runs once. With one, the host's
  // word replaces the release restored from the preferences, even when it names none.
  const std::optional<engine::Map> hostState = co_await MeterChannel::updaterState();
  if (!self) co_return;
  if (hostState) {
    native = true;
    _mirror(UpdaterState::fromMap(*hostState));
    MeterChannel::onUpdater = [this](const engine::Map& state) { _onUpdater(UpdaterState::fromMap(state)); };
    MeterChannel::_listenToNative();
  }
  if (updateAvailable()) shownStatus = UpdateStatus::available;
  emit changed();
}

QCoro::Task<> UpdateChecker::check(bool silent) {
  if (shownStatus == UpdateStatus::installing) co_return;
  // A visible call that joins a quiet run sets loud, so a website failure is then shown as an
  // error, and a native run asks the host after all.
  if (pending && !pending->isFinished()) {
    if (!silent && shownStatus != UpdateStatus::checking) {
      _setStatus(UpdateStatus::checking);
      loud = true;
    }
  } else {
    pending = shared(_run(silent));
  }
  co_await QFuture<void>(*pending);
}

QCoro::Task<> UpdateChecker::checkIfDue() {
  if (isDue()) co_await check(true);
}

QCoro::Task<> UpdateChecker::_run(bool silent) {
  QPointer<UpdateChecker> self(this);
  // The mode is known only once init is through; until then native reads false.
  co_await init();
  if (!self) co_return;
  if (native)
    co_await _checkNative(silent);
  else
    co_await _checkWebsite(silent);
}

QCoro::Task<> UpdateChecker::_checkNative(bool silent) {
  // A quiet check sends nothing to the host unless a visible caller has joined it.
  const bool ask = !silent || loud;
  loud = false;
  // check() may have shown checking when a visible caller joined. This run does not learn the
  // host's verdict, so the status goes back to what the known release gives, and _onUpdater
  // changes it later.
  if (shownStatus == UpdateStatus::checking)
    _setStatus(updateAvailable() ? UpdateStatus::available : UpdateStatus::idle);
  if (!ask) co_return;
  // Set before the call, since the host may report while it is awaited; _onUpdater reads it to
  // tell an answer from an unasked report.
  askedHost = true;
  co_await MeterChannel::checkForUpdates();
}

QCoro::Task<> UpdateChecker::_checkWebsite(bool silent) {
  QPointer<UpdateChecker> self(this);
  // A visible caller may already have joined while the checker was starting.
  loud = loud || !silent;
  if (loud && shownStatus != UpdateStatus::checking) _setStatus(UpdateStatus::checking);
  std::optional<ReleaseInfo> release;
  QString failure;
  try {
    release = co_await fetch();
  } catch (const std::exception& error) {
    failure = QString::fromStdString(error.what());
  }
  if (!self) co_return;
  if (failure.isEmpty()) {
    // Stores first, because updateAvailable judges the release that this call puts in place.
    _storeSuccess(release);
    shownStatus = updateAvailable() ? UpdateStatus::available : UpdateStatus::upToDate;
  } else {
    qDebug().noquote() << "Update check failed: " + failure;
    failedAt = QDateTime::currentDateTime();
    _store(kLastFailed, failedAt->toMSecsSinceEpoch());
    // A failure never hides an update already known. Otherwise only a visible check reports it: a
    // quiet one ends as idle.
    shownStatus = updateAvailable() ? UpdateStatus::available : loud ? UpdateStatus::error : UpdateStatus::idle;
  }
  loud = false;
  emit changed();
}

void UpdateChecker::_storeSuccess(const std::optional<ReleaseInfo>& release) {
  checkedAt = QDateTime::currentDateTime();
  failedAt.reset();
  _store(kLastChecked, checkedAt->toMSecsSinceEpoch());
  _store(kLastFailed, {});
  latestRelease = release;
  if (!release) {
    // The website offers nothing, so the stored release goes too; else the next start would offer
    // it again.
    for (const std::string& key : {kLatestVersion, kLatestUrl, kLatestBuild, kLatestPackage}) _store(key, {});
    return;
  }
  _store(kLatestVersion, release->version.toStdString());
  _store(kLatestUrl, release->url.toStdString());
  // A missing build or package is removed rather than left, so that entries of an earlier release
  // cannot mix with this one.
  _store(kLatestBuild, release->build ? engine::Value(*release->build) : engine::Value());
  _store(kLatestPackage, release->package ? engine::Value(release->package->toJson().toStdString()) : engine::Value());
}

void UpdateChecker::_store(const std::string& key, engine::Value value) {
  // The checker goes on with what it knows; the next start may repeat a check or offer an old release.
  if (!preferences.set(key, std::move(value)))
    AppLog::instance().w(
        QStringLiteral("Update check: could not save %1 to %2").arg(QString::fromStdString(key), preferences.path()));
}

QCoro::Task<std::optional<QUrl>> UpdateChecker::startUpdate() {
  if (!latestRelease) co_return std::nullopt;
  // The address is tested once more because a fetcher passed to the constructor may supply any
  // text. In native mode it goes unused: the host is asked and the caller gets nothing to open.
  if (!native) co_return isHttps(latestRelease->url) ? std::optional(QUrl(latestRelease->url)) : std::nullopt;
  co_await MeterChannel::checkForUpdates();
  co_return std::nullopt;
}

// Holds only what the host says: its version, with the website as address and no build. A report
// without a check time keeps the known one, and nothing is written to the preferences.
void UpdateChecker::_mirror(const UpdaterState& state) {
  if (state.version)
    latestRelease = ReleaseInfo{normalizeVersion(*state.version), AppConfig::website(), std::nullopt, std::nullopt};
  else
    latestRelease.reset();
  if (state.checked) checkedAt = state.checked;
}

// A version from the host wins over everything else. Before this checker has asked, a report
// without one shows idle; after that, it shows error when failed is set and upToDate when not,
// unless the check was cancelled.
void UpdateChecker::_onUpdater(const UpdaterState& state) {
  _mirror(state);
  if (updateAvailable())
    shownStatus = UpdateStatus::available;
  else if (!askedHost)
    shownStatus = UpdateStatus::idle;
  else if (!state.cancelled)  // a cancelled check learnt nothing: what was shown stays
    shownStatus = state.failed ? UpdateStatus::error : UpdateStatus::upToDate;
  emit changed();
}

// Times pass through past() again, as the clock can be set back while the App runs. A check 8 days
// old is due (7 or more), but a failure 2 hours ago holds it off until a full day has gone by.
bool UpdateChecker::isDue() const {
  const QDateTime now = QDateTime::currentDateTime();
  const std::optional<QDateTime> failed = past(failedAt, now), checked = past(checkedAt, now);
  if (failed && failed->secsTo(now) < kRetryAfterFailureSeconds) return false;
  return !checked || checked->secsTo(now) >= kDueAfterSeconds;
}

// In native mode a known release is already the host's verdict. Otherwise two known builds decide
// alone: 17 against 18 is an update even with equal versions. Versions count only when a build is
// missing, and an unknown own version then offers nothing.
bool UpdateChecker::updateAvailable() const {
  if (!latestRelease) return false;
  if (native) return true;
  if (latestRelease->build && build) return *build < *latestRelease->build;
  if (!version.isEmpty()) return compareVersions(latestRelease->version, version) == 1;
  return false;
}

// With equal version texts only the build tells the two apart, so both names add it: "1.4.2 (build
// 17)" and "1.4.2 (build 18)".
bool UpdateChecker::_sameName() const {
  return latestRelease && latestRelease->build && build && latestRelease->version == version;
}

QString UpdateChecker::currentName() const {
  if (_sameName()) return QStringLiteral("%1 (build %2)").arg(version).arg(*build);
  return version;
}

QString UpdateChecker::latestName() const {
  if (!latestRelease) return {};
  if (_sameName()) return QStringLiteral("%1 (build %2)").arg(latestRelease->version).arg(*latestRelease->build);
  return latestRelease->version;
}

void UpdateChecker::_setStatus(UpdateStatus value) {
  shownStatus = value;
  emit changed();
}
