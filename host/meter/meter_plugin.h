#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/meter/path_monitor.h"
#include "host/meter/serial_queue.h"
#include "host/meter/session_monitor.h"
#include "host/metering/data_plan.h"
#include "host/metering/traffic_counters.h"

class MeterMenuBar;
class UsageStore;
namespace engine {
class PluginRegistrar;
class PreferencesStore;
}  // namespace engine

// The host's traffic meter: once a second it turns two counter readings into download and upload
// rates for the menu-bar item and the App's live stream, classifies the network, and has the usage
// store take a sample every 30 seconds and whenever the classification changes. It is also the host's
// end of the "qor/meter" and "qor/live" channels. One per process.
class MeterPlugin : public QObject {
  Q_OBJECT

 public:
  // Everything outside the meter loop itself. `forSystem` gives the real ones; tests replace the
  // clock, the counter reading and whatever cannot run on a test machine.
  struct Services {
    std::function<double()> uptime;
    std::function<QDateTime()> now;
    std::function<Counters(double uptime)> readCounters;
    std::function<bool()> androidHotspot;  // blocking; run off the main thread
    std::unique_ptr<PathMonitor> pathMonitor;
    std::unique_ptr<SessionMonitor> sessionMonitor;
    std::function<bool()> launchAtLogin;
    std::function<bool(bool on)> setLaunchAtLogin;
    // The native updater, when the build has one: its state map, and a user-initiated check.
    std::function<engine::Value()> updaterState;
    std::function<bool()> checkForUpdates;
    // Tells the user that the data plan reached a warning level (`give` of the status).
    std::function<void(const PlanStatus&)> warnPlan;
    UsageStore* store = nullptr;
    MeterMenuBar* menuBar = nullptr;
    engine::PreferencesStore* prefs = nullptr;

    static Services forSystem(UsageStore& store, MeterMenuBar& menuBar, engine::PreferencesStore& prefs);
  };

  static constexpr double usageSampleSeconds = 30;
  static constexpr double hotspotCheckSeconds = 300;

  // Creates the one meter service, its two channels on the registrar's messenger, and starts it.
  static MeterPlugin& registerWith(engine::PluginRegistrar& registrar, Services services);
  static MeterPlugin* shared() { return instance; }

  MeterPlugin(engine::BinaryMessenger& messenger, Services services);
  ~MeterPlugin() override;

  void start();
  void schedule();
  void tick();
  void applyConfig();
  bool meterEnabled() const;
  QString networkType() const;
  bool metered() const;
  // The data plan in the preferences; inactive when there is none.
  DataPlan dataPlan() const;
  // Applies a change to the classification; books the traffic before it under the old one.
  void changeNetwork(const std::function<void()>& change);
  // Books the last traffic; waits until it is written.
  void flush();
  // Sends the App a menu command.
  void command(const QString& name, int arg);
  // Runs `work` on the usage queue and hands its value to `done` on the main thread.
  void background(std::function<engine::Value()> work, std::function<void(engine::Value)> done);

  // Called by the session monitor (and tests): the displays slept or woke, the session changed.
  void setDisplaysAsleep(bool asleep);
  void setSessionInactive(bool inactive);

  bool paused() const { return displaysAsleep || sessionInactive; }
  int timerInterval() const { return timer.interval(); }
  const engine::MethodChannel& methodChannel() const { return channel; }
  MeterMenuBar& menuBar() const { return *services.menuBar; }

 private:
  void handle(const engine::MethodCall& call, engine::MethodResult result);
  void _setStreamHandler();
  void _applyPath(const NetworkPath& path, bool hotspot);
  void _setAndroidMetered(bool on);
  void _queueSample(bool onHotspot);
  // On the usage queue, after a sample: checks the plan and hands the outcome to the main thread.
  static std::optional<PlanStatus> _checkPlan(const QPointer<MeterPlugin>& self, const QString& url,
                                              const DataPlan& plan, const QDateTime& now);
  void _planChecked(const std::optional<PlanStatus>& status);
  void _setPaused(const std::function<void()>& change);
  void _setMeterEnabled(bool on);
  void _writeConfig(const engine::Map& config);
  engine::Map _deviceInfo() const;
  // Whether the desktop can show the item, as the App is told it; remembered as told.
  engine::Map _tellPanel();
  void _panelMayHaveChanged();

  static inline MeterPlugin* instance = nullptr;

  Services services;
  SerialQueue io{"corvane.usage"};
  SerialQueue pathQueue{"corvane.path"};
  std::optional<NetworkPath> path;
  bool androidMetered = false;
  bool startSampled = false;
  QTimer timer;
  std::optional<Counters> lastCounters;
  double lastTick = 0;
  double lastUsageSample = 0;
  double lastHotspotCheck = 0;
  bool displaysAsleep = false;
  bool sessionInactive = false;
  // What the App was last told by "getPanel" or "panel"; nothing until it first asks.
  std::optional<bool> panelTold;
  std::optional<engine::EventSink> liveSink;
  engine::MethodChannel channel;
  engine::EventChannel live;
};
