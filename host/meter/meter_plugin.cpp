/*
 * Runs the meter: a timer reads the traffic counters, turns the difference from the last reading
 * into rates and hands them to the menu bar and the live stream. Separately, usage samples are
 * booked in the store on the io queue, each marked as hotspot traffic or not. start connects the
 * path monitor, the menu and the session monitor and takes the first counter reading, which tick
 * subtracts from. Results worked out on other threads come back through postToMain. Network
 * changes pass through changeNetwork, so that earlier traffic is booked under the old
 * classification.
 */
#include "host/meter/meter_plugin.h"

#include <QThreadPool>

#include "engine/engine_view.h"
#include "engine/meter_protocol.h"
#include "engine/preferences_store.h"
#include "host/meter/hotspot_check.h"
#include "host/meter/login_item.h"
#include "host/meter/meter_menu_bar.h"
#include "host/meter/native_log.h"
#include "host/metering/plan_record.h"
#include "host/metering/usage_store.h"

namespace {

void logLine(const QString& line) { NativeLog::shared().add(line); }

// Runs `work` on the main thread unless the meter is gone by then; callable from any thread.
template <typename Work>
void postToMain(const QPointer<MeterPlugin>& self, Work work) {
  if (MeterPlugin* target = self.data()) QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

}  // namespace

MeterPlugin::Services MeterPlugin::Services::forSystem(UsageStore& store, MeterMenuBar& menuBar,
                                                       engine::PreferencesStore& prefs) {
  Services s;
  s.uptime = TrafficCounters::uptime;
  s.now = [] { return QDateTime::currentDateTime(); };
  s.readCounters = TrafficCounters::readMac;
  s.androidHotspot = androidHotspotLease;
  s.pathMonitor = makePathMonitor(logLine);
  s.sessionMonitor = makeSessionMonitor(logLine);
  s.launchAtLogin = LoginItem::isOn;
  s.setLaunchAtLogin = LoginItem::set;
  // The store, menu bar and preferences are borrowed, so they must outlive the plugin.
  s.store = &store;
  s.menuBar = &menuBar;
  s.prefs = &prefs;
  return s;
}

MeterPlugin& MeterPlugin::registerWith(engine::PluginRegistrar& registrar, Services services) {
  instance = new MeterPlugin(registrar.messenger(), std::move(services));
  instance->start();
  return *instance;
}

MeterPlugin::MeterPlugin(engine::BinaryMessenger& messenger, Services s)
    : services(std::move(s)),
      channel(messenger, meter_protocol::methodChannel),
      live(messenger, meter_protocol::liveChannel) {
  channel.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handle(call, std::move(result)); });
  _setStreamHandler();
  connect(&timer, &QTimer::timeout, this, &MeterPlugin::tick);
}

MeterPlugin::~MeterPlugin() {
  // A later registration may have replaced the pointer, which must then stay.
  if (instance == this) instance = nullptr;
  // The handlers capture `this`, so they are taken off before the members are destroyed.
  channel.setMethodCallHandler({});
  live.setStreamHandler({});
}

void MeterPlugin::_setStreamHandler() {
  // Listening stores the sink and cancelling drops it; tick sends live rates only while one is
  // held.
  live.setStreamHandler({
      [this](const engine::Value&, engine::EventSink sink) -> std::optional<engine::MethodReply> {
        liveSink = sink;
        return std::nullopt;
      },
      [this](const engine::Value&) -> std::optional<engine::MethodReply> {
        liveSink.reset();
        return std::nullopt;
      },
  });
}

void MeterPlugin::start() {
  // The callbacks below hold this guarded pointer instead of `this`, because the menu and the
  // monitors may call them after the meter is gone.
  QPointer<MeterPlugin> self(this);
  if (services.pathMonitor) {
    services.pathMonitor->start(
        [self, hotspot = services.androidHotspot](const NetworkPath& next) {
          // Looked up before the hop to the main thread, so a slow lookup does not hold up the
          // user interface.
          const bool h = hotspot ? hotspot() : false;
          postToMain(self, [self, next, h] { self->_applyPath(next, h); });
        },
        pathQueue);
  }
  services.menuBar->setTodayRefresh([self] {
    if (self) self->_queueSample(self->metered());
  });
  services.menuBar->setOnChange([self](const QString& key, const engine::Value& value) {
    if (!self) return;
    // The menu's key has no prefix: "unitBits" is stored as "meter.unitBits", while the App is
    // sent plain "unitBits".
    self->services.prefs->set("meter." + key.toStdString(), value);
    self->channel.invokeMethod(meter_protocol::hostCall::meterConfig, engine::Map{{key.toStdString(), value}});
  });
  services.menuBar->setOnPanelChange([self] {
    if (self) self->_panelMayHaveChanged();
  });
  // Applied before show, so the item appears with the stored units, mode and style.
  applyConfig();
  if (meterEnabled()) services.menuBar->show();
  const double now = services.uptime();
  lastCounters = services.readCounters(now);
  lastTick = lastUsageSample = lastHotspotCheck = now;
  if (services.sessionMonitor) {
    services.sessionMonitor->start({
        [self](bool asleep) {
          if (self) self->setDisplaysAsleep(asleep);
        },
        [self](bool inactive) {
          if (self) self->setSessionInactive(inactive);
        },
    });
  }
  schedule();
  logLine(meterEnabled() ? "Meter started (panel on)" : "Meter started (panel off)");
}

void MeterPlugin::schedule() {
  // Qt's coarse timers may fire up to 5 % late, which lets the system batch wake-ups as the
  // tolerance on the one-second tick intends.
  timer.setTimerType(Qt::CoarseTimer);
  // Even while paused the timer runs, every 30 seconds instead of every second, because hotspot
  // checks and usage samples go on.
  timer.start(paused() ? 30000 : 1000);
}

void MeterPlugin::setDisplaysAsleep(bool asleep) {
  _setPaused([&] { displaysAsleep = asleep; });
}

void MeterPlugin::setSessionInactive(bool inactive) {
  _setPaused([&] { sessionInactive = inactive; });
}

// Compares paused() before and after the change, so a change that leaves it the same neither
// restarts the timer nor moves the baseline.
void MeterPlugin::_setPaused(const std::function<void()>& change) {
  const bool before = paused();
  change();
  const bool after = paused();
  if (before == after) return;
  if (!after) {
    // A fresh baseline, so the first rate after the pause covers one second, not the whole pause.
    const double now = services.uptime();
    lastCounters = services.readCounters(now);
    lastTick = now;
  }
  schedule();
}

void MeterPlugin::tick() {
  const double e = services.uptime();
  if (!paused()) {
    Counters current = services.readCounters(e);
    double rx = 0, tx = 0;
    if (lastCounters) {
      // Dividing by the time really passed keeps a late tick from inflating the rate: 3000 bytes
      // in 1.5 s are 2000 bytes per second. The floor of 0.001 s rules out a division by zero.
      const double seconds = std::max(e - lastTick, 0.001);
      const IfaceBytes moved = current.moved(*lastCounters, seconds);
      rx = double(moved.rx) / seconds;
      tx = double(moved.tx) / seconds;
    }
    lastCounters = std::move(current);
    lastTick = e;
    if (meterEnabled()) services.menuBar->update(rx, tx);
    // The live stream gets the rates even when the menu-bar item is turned off.
    if (liveSink) {
      namespace key = meter_protocol::live;
      liveSink->success(engine::Map{{key::rx, rx},
                                    {key::tx, tx},
                                    {key::net, networkType()},
                                    {key::ts, std::int64_t{services.now().toMSecsSinceEpoch()}}});
    }
  }
  if (e - lastHotspotCheck >= hotspotCheckSeconds) {
    // Set when the check is queued, not when it ends, so a slow check is not queued again on the
    // next tick.
    lastHotspotCheck = e;
    QPointer<MeterPlugin> self(this);
    QThreadPool::globalInstance()->start([self, hotspot = services.androidHotspot] {
      const bool h = hotspot ? hotspot() : false;
      postToMain(self, [self, h] { self->changeNetwork([&] { self->_setAndroidMetered(h); }); });
    });
  }
  if (e - lastUsageSample >= usageSampleSeconds) {
    lastUsageSample = e;
    _queueSample(metered());
  }
}

void MeterPlugin::_applyPath(const NetworkPath& next, bool hotspot) {
  // Path and hotspot change in one step, so metered() is compared once and no sample is booked for
  // a state in between.
  changeNetwork([&] {
    path = next;
    _setAndroidMetered(hotspot);
  });
  if (!startSampled) {
    // The first sample of the process books everything since the stored baseline, such as the
    // traffic while the host was not running, under the classification at start.
    startSampled = true;
    _queueSample(metered());
  }
}

void MeterPlugin::_setAndroidMetered(bool on) {
  // The same answer comes back at every check; only a real change is logged.
  if (on == androidMetered) return;
  androidMetered = on;
  logLine(on ? "Android hotspot detected: counting as Hotspot" : "Left Android hotspot");
}

// Books the traffic up to now under the classification that held before `change`. Going from plain
// Wi-Fi to a hotspot, `before` is false, so the sample queued here counts as not metered and the
// next one as metered.
void MeterPlugin::changeNetwork(const std::function<void()>& change) {
  const bool before = metered();
  change();
  if (!startSampled || metered() == before) return;
  // This sample also restarts the periodic interval.
  lastUsageSample = services.uptime();
  _queueSample(before);
}

// Every sample's totals go to the menu, which shows the last ones the moment it opens.
void MeterPlugin::_queueSample(bool onHotspot) {
  QPointer<MeterPlugin> self(this);
  // The classification and the plan are fixed here, when the sample is queued, so a later change
  // does not affect it and the worker need not read the preferences. The store is a bare pointer
  // and must outlive the queued work.
  io.async([self, store = services.store, now = services.now, onHotspot, plan = dataPlan()] {
    const QDateTime at = now();
    // Without a result the menu keeps its previous totals.
    if (const auto today = store->trySample(at, onHotspot))
      postToMain(self, [self, totals = *today] { self->services.menuBar->showToday(totals); });
    _checkPlan(self, store->url, plan, at);
  });
}

// Called on the io queue, so it reaches the meter only through postToMain. When no plan is active
// the status is posted even if empty, which tells the menu that there is nothing to show.
std::optional<PlanStatus> MeterPlugin::_checkPlan(const QPointer<MeterPlugin>& self, const QString& url,
                                                  const DataPlan& plan, const QDateTime& now) {
  std::optional<PlanStatus> status = checkPlan(url, plan, now.date());
  // A failed check says nothing about the plan; the line keeps its last figures until the next one.
  if (status || !plan.active()) postToMain(self, [self, status] { self->_planChecked(status); });
  return status;
}

void MeterPlugin::_planChecked(const std::optional<PlanStatus>& status) {
  services.menuBar->showPlan(status);
  // warnPlan is optional, and forSystem leaves it unset.
  if (status && status->give && services.warnPlan) services.warnPlan(*status);
}

// Until the first path has been applied, only the Android hotspot check can make this true.
bool MeterPlugin::metered() const { return (path && path->expensive) || androidMetered; }

QString MeterPlugin::networkType() const {
  // Before the first path is applied the monitor is asked directly; with no monitor a default path
  // stands in.
  const NetworkPath p = path ? *path : (services.pathMonitor ? services.pathMonitor->currentPath() : NetworkPath());
  if (!p.satisfied) return "none";
  // Tested before Wi-Fi, so a phone's hotspot joined over Wi-Fi is "mobile" and not "wifi".
  if (p.expensive || androidMetered) return "mobile";
  if (p.usesWifi) return "wifi";
  if (p.usesEthernet) return "ethernet";
  if (p.usesCellular) return "mobile";
  return "other";
}

DataPlan MeterPlugin::dataPlan() const {
  const auto& prefs = *services.prefs;
  DataPlan plan;
  // A negative size becomes 0 and one above the limit becomes the limit; a value that is not a
  // number leaves the plan's default.
  if (auto bytes = prefs.get("meter.planBytes"); bytes && bytes->isNumber())
    plan.bytes = std::clamp<std::int64_t>(bytes->intOr(0), 0, DataPlan::largest);
  if (auto day = prefs.get("meter.planResetDay"); day && day->isNumber()) plan.resetDay = int(day->intOr(1));
  // A missing or unknown scope counts as mobile.
  plan.scope = planScopeFrom(QString::fromStdString(prefs.getString("meter.planScope").value_or("")))
                   .value_or(PlanScope::mobile);
  return plan;
}

// On unless the preference is exactly the boolean false; a missing value or one of another type
// counts as on.
bool MeterPlugin::meterEnabled() const {
  auto enabled = services.prefs->get("meter.enabled");
  return !(enabled && enabled->isBool() && !*enabled->asBool());
}

void MeterPlugin::applyConfig() {
  const auto& prefs = *services.prefs;
  const auto bits = prefs.get("meter.unitBits");
  // Accepts a boolean or a number, where anything but 0 means bits; a missing value means bytes.
  services.menuBar->setBits(bits && (bits->isBool() ? *bits->asBool() : bits->numberOr(0) != 0));
  services.menuBar->setMode(QString::fromStdString(prefs.getString("meter.iconMode").value_or("total")));
  const std::string style = prefs.getString("meter.menuBarStyle").value_or("");
  // Any other stored text, or none, falls back to "oneLine".
  services.menuBar->setStyle(style == "classic" || style == "colour" ? QString::fromStdString(style) : "oneLine");
  if (auto accent = prefs.get("meter.accent"); accent && accent->isNumber())
    services.menuBar->setAccent(static_cast<quint32>(accent->intOr(0)));
  const auto [rx, tx] = services.menuBar->last();
  // Passes the last rates in again, so new settings show without waiting for the next tick.
  services.menuBar->update(rx, tx);
}

void MeterPlugin::flush() {
  // Unlike _queueSample, this neither updates the menu nor checks the plan.
  io.sync([this] { services.store->sample(services.now(), metered()); });
}

engine::Map MeterPlugin::_tellPanel() {
  // Remembers what the App is told, so that _panelMayHaveChanged can tell news from repetition.
  panelTold = services.menuBar->canShowItem();
  return {{meter_protocol::panel::available, *panelTold}};
}

// The App hears of a change only once it has asked: before that, its first question gets the news.
void MeterPlugin::_panelMayHaveChanged() {
  // After the App was told true, a first change to false is sent and further calls with false are
  // not.
  if (!panelTold || *panelTold == services.menuBar->canShowItem()) return;
  channel.invokeMethod(meter_protocol::hostCall::panel, _tellPanel());
}

void MeterPlugin::command(const QString& name, int arg) {
  namespace p = meter_protocol;
  channel.invokeMethod(p::hostCall::command, engine::Map{{p::arg::name, name}, {p::arg::commandArg, arg}});
}

void MeterPlugin::background(std::function<engine::Value()> work, std::function<void(engine::Value)> done) {
  QPointer<MeterPlugin> self(this);
  // `work` runs on the io queue and must not touch main-thread state; `done` gets its value on the
  // main thread and is not called if the meter has gone.
  io.async([self, work = std::move(work), done = std::move(done)] {
    engine::Value value = work();
    postToMain(self, [value = std::move(value), done] { done(value); });
  });
}
