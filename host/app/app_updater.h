#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include "engine/value.h"
#include "host/app/appcast.h"
#include "host/app/feed_fetch.h"
#include "host/app/update_alert.h"

namespace engine {
class PreferencesStore;
}

// The native updater: checks the appcast feed that the build names, keeps what it found, whether
// the last check failed or was cancelled and when it last checked, and publishes that to the App
// ("updater") and to the tray item's update entry. It offers an update through the release's
// download page and installs nothing itself. Present only when the build was given a feed address and a public key.
class QAction;

class AppUpdater : public QObject {
  Q_OBJECT

 public:
  struct Config {
    QUrl feed;
    QString publicKey;
    QString currentVersion;
    QString caFile;               // certificate authorities for the feed; empty: the system's
    bool scheduledChecks = true;  // check once a day on its own
  };

  // How a check cycle ended. `noUpdateFound` and `cancelled` are outcomes, not failures.
  enum class CycleError { none, noUpdateFound, cancelled, failure };
  static bool isFailure(CycleError error) { return error == CycleError::failure; }

  static constexpr std::chrono::hours checkInterval{24};
  static constexpr const char* lastCheckKey = "SULastCheckTime";

  // The configuration compiled into this build; empty feed and key when it has none.
  static Config built();
  // Creates the one updater when `config` names a feed and a key; none otherwise.
  static std::unique_ptr<AppUpdater> startIfConfigured(const Config& config, engine::PreferencesStore& prefs);
  static AppUpdater* shared() { return instance; }

  AppUpdater(Config config, engine::PreferencesStore& prefs, std::unique_ptr<UpdateAlert> alert = nullptr);
  ~AppUpdater() override;

  // A check that the user asked for: brings the window forward and shows the result. While a
  // scheduled check runs, the user joins it and is shown its result.
  void check();
  // A check nobody waits for: its result is only published.
  void checkInBackground();
  void cancel();
  bool canCheck() const { return !running; }

  engine::Value state() const;
  void publish();
  // The App's "checkForUpdates": a check the user asked for; answers true.
  bool checkForUpdates();
  // Makes `item` an update menu item: it starts a check the user asked for and is disabled while a
  // check runs.
  void serve(QAction* item);

  // Sets the tray item's update entry: the version found, or none.
  std::function<void(const std::optional<QString>& version)> setUpdate;
  // Whether the user is looking at the main window: a scheduled check that finds an update then shows
  // it there and then, as the user would expect of a check they asked for.
  std::function<bool()> windowInFocus;

 signals:
  void canCheckChanged(bool canCheck);

 private:
  void _startCycle(bool userInitiated);
  void _didFetch(const FeedResponse& response);
  void _didFindValidUpdate(const AppcastItem& item);
  void _didNotFindUpdate();
  void _didFinishUpdateCycle(CycleError error, const QString& description);
  void _checkIfDue();
  void _setRunning(bool on);
  std::optional<QDateTime> _lastCheck() const;
  void _store(bool written);

  static inline AppUpdater* instance = nullptr;

  Config config;
  engine::PreferencesStore& prefs;
  std::unique_ptr<UpdateAlert> alert;
  std::optional<QString> found;
  bool failed = false;
  bool cancelled = false;                   // the last check was cancelled; published so the App shows nothing new
  std::optional<std::int64_t> checkBefore;  // the last check's time before the running one began
  bool running = false;
  bool userAsked = false;  // the running check is one the user asked for or joined
  struct Pending;
  std::shared_ptr<Pending> pending;
  QTimer schedule;
};
