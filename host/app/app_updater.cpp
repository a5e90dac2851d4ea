#include "host/app/app_updater.h"

#include <mutex>

#include <curl/curl.h>
#include <QAction>
#include <QCoreApplication>
#include <QThreadPool>

#include "engine/meter_protocol.h"
#include "engine/method_channel.h"
#include "engine/preferences_store.h"
#include "host/app/app_meter.h"
#include "host/app/app_window.h"

// A fetch outlives its updater only as long as the network takes to notice the cancel; the worker
// hands its answer over under this lock, and only while the updater still exists.
struct AppUpdater::Pending {
  std::mutex lock;
  AppUpdater* owner;
  std::atomic<bool> cancel{false};
};

namespace {

// The page that offers an update in the browser. The feed is outside input, so only an HTTPS
// address is opened.
QUrl downloadPage(const AppcastItem& item) {
  for (const QUrl& url : {item.link, item.enclosure})
    if (url.isValid() && url.scheme() == "https") return url;
  return {};
}

}  // namespace

AppUpdater::Config AppUpdater::built() {
  Config config;
  config.feed = QUrl(QStringLiteral(TAVELIN_FEED_URL));
  config.publicKey = QStringLiteral(TAVELIN_FEED_PUBLIC_KEY);
  config.currentVersion = QCoreApplication::applicationVersion();
  return config;
}

std::unique_ptr<AppUpdater> AppUpdater::startIfConfigured(const Config& config, engine::PreferencesStore& prefs) {
  if (config.feed.isEmpty() || !config.feed.isValid() || config.publicKey.isEmpty()) return nullptr;
  return std::make_unique<AppUpdater>(config, prefs);
}

AppUpdater::AppUpdater(Config config, engine::PreferencesStore& prefs, std::unique_ptr<UpdateAlert> alert)
    : config(std::move(config)),
      prefs(prefs),
      alert(alert ? std::move(alert) : std::make_unique<MessageBoxUpdateAlert>()) {
  windowInFocus = [] { return AppWindow::window && AppWindow::window->isActiveWindow(); };
  // libcurl's global set-up is not thread-safe: once, here on the main thread, before any fetch. A
  // failure shows later as a fetch that cannot start.
  [[maybe_unused]] static const CURLcode curlReady = curl_global_init(CURL_GLOBAL_DEFAULT);
  instance = this;
  const auto last = _lastCheck();
  AppMeter::log("Updater started, last check: " + (last ? last->toString(Qt::ISODate) : QString("never")));
  if (this->config.scheduledChecks) {
    connect(&schedule, &QTimer::timeout, this, &AppUpdater::_checkIfDue);
    schedule.start(std::chrono::hours(1));
    QTimer::singleShot(std::chrono::seconds(10), this, &AppUpdater::_checkIfDue);
  }
}

AppUpdater::~AppUpdater() {
  if (pending) {
    std::lock_guard guard(pending->lock);
    pending->owner = nullptr;
    pending->cancel = true;
  }
  if (instance == this) instance = nullptr;
}

void AppUpdater::check() {
  AppWindow::show();
  _startCycle(true);
}
void AppUpdater::checkInBackground() { _startCycle(false); }

void AppUpdater::cancel() {
  if (pending) pending->cancel = true;
}

bool AppUpdater::checkForUpdates() {
  check();
  return true;
}

void AppUpdater::serve(QAction* item) {
  item->setEnabled(canCheck());
  connect(item, &QAction::triggered, this, &AppUpdater::check);
  connect(this, &AppUpdater::canCheckChanged, item, &QAction::setEnabled);
}

engine::Value AppUpdater::state() const {
  engine::Map map;
  if (found) map.appendNew("version", *found);
  if (failed) map.appendNew("failed", true);
  if (cancelled) map.appendNew("cancelled", true);
  if (const auto last = _lastCheck()) map.appendNew("checked", last->toMSecsSinceEpoch());
  return map;
}

void AppUpdater::publish() {
  if (const engine::MethodChannel* channel = AppMeter::channel())
    channel->invokeMethod(meter_protocol::hostCall::updater, state());
  if (setUpdate) setUpdate(found);
}

void AppUpdater::_store(bool written) {
  if (!written) AppMeter::log("The time of the last update check could not be saved.");
}

std::optional<QDateTime> AppUpdater::_lastCheck() const {
  const std::int64_t ms = prefs.getInt(lastCheckKey).value_or(0);
  if (ms <= 0) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(ms);
}

void AppUpdater::_checkIfDue() {
  const auto last = _lastCheck();
  if (!last || last->addSecs(std::chrono::seconds(checkInterval).count()) <= QDateTime::currentDateTime())
    checkInBackground();
}

void AppUpdater::_setRunning(bool on) {
  running = on;
  emit canCheckChanged(!on);
}

void AppUpdater::_startCycle(bool userInitiated) {
  if (running) {
    // The check already under way answers the user too.
    if (userInitiated && !userAsked) {
      userAsked = true;
      alert->checking([this] { cancel(); });
    }
    return;
  }
  _setRunning(true);
  userAsked = userInitiated;
  checkBefore = prefs.getInt(lastCheckKey);
  _store(prefs.set(lastCheckKey, QDateTime::currentMSecsSinceEpoch()));
  pending = std::make_shared<Pending>();
  pending->owner = this;
  if (userAsked) alert->checking([this] { cancel(); });
  QThreadPool::globalInstance()->start([p = pending, feed = config.feed, caFile = config.caFile] {
    FeedResponse response = fetchFeed(feed, caFile, p->cancel);
    std::lock_guard guard(p->lock);
    if (!p->owner) return;
    QMetaObject::invokeMethod(
        p->owner, [owner = p->owner, response] { owner->_didFetch(response); }, Qt::QueuedConnection);
  });
}

void AppUpdater::_didFetch(const FeedResponse& response) {
  // A cancel that came after the answer was on its way still wins: the user said they don't want it.
  const bool cancelled = response.cancelled || (pending && pending->cancel.load());
  pending.reset();
  if (cancelled) {
    if (userAsked) alert->dismiss();
    // Nothing was checked, so a scheduled check stays as due as it was.
    if (checkBefore)
      _store(prefs.set(lastCheckKey, *checkBefore));
    else
      _store(prefs.remove(lastCheckKey));
    return _didFinishUpdateCycle(CycleError::cancelled, "The update check was cancelled.");
  }
  QString failure = response.error;
  if (failure.isEmpty() && response.status != 200)
    failure = QString("The update feed answered with HTTP status %1.").arg(response.status);
  const Appcast feed = failure.isEmpty() ? parseAppcast(response.body) : Appcast{};
  if (failure.isEmpty()) failure = feed.error;
  if (!failure.isEmpty()) {
    if (userAsked) alert->failed(failure);
    return _didFinishUpdateCycle(CycleError::failure, failure);
  }
  const AppcastItem* newest = newestItem(feed.items);
  if (newest && compareVersions(newest->version, config.currentVersion) > 0) {
    _didFindValidUpdate(*newest);
    return _didFinishUpdateCycle(CycleError::none, {});
  }
  _didNotFindUpdate();
  _didFinishUpdateCycle(CycleError::noUpdateFound,
                        QString("Tavelin %1 is the newest version.").arg(config.currentVersion));
}

void AppUpdater::_didFindValidUpdate(const AppcastItem& item) {
  found = item.displayVersion;
  AppMeter::log("Update found: " + item.displayVersion + " (" + item.version + ")");
  if (userAsked || (windowInFocus && windowInFocus())) alert->available(item.displayVersion, downloadPage(item));
  publish();
}

void AppUpdater::_didNotFindUpdate() {
  found.reset();
  if (userAsked) alert->upToDate(config.currentVersion);
  publish();
}

void AppUpdater::_didFinishUpdateCycle(CycleError error, const QString& description) {
  if (error != CycleError::none) AppMeter::log("Update check ended: " + description);
  // A cancelled check learnt nothing: what the one before found still holds.
  cancelled = error == CycleError::cancelled;
  if (!cancelled) failed = isFailure(error);
  _setRunning(false);
  publish();
}
