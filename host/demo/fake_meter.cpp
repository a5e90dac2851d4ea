/*
 * Answers the App's method calls from memory and sends it a live sample each second while it
 * listens. A call reaches `handle`, which finds its name in a static table and runs the entry on
 * this object; setters change members that later getters read. Usage comes from a DemoUsage built
 * for each call from the same seed, so the answers differ only as the clock moves on or once the
 * history is cleared. Live samples take another path: the stream handler starts the ticker, and
 * each tick draws the next rates from the pattern.
 */
#include "host/demo/fake_meter.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include <QCoreApplication>

#include "engine/meter_protocol.h"

#include "host/demo/demo_usage.h"
#include "host/metering/data_plan.h"

namespace {

using engine::Map;
using engine::MethodResult;
using engine::Value;
namespace arg = meter_protocol::arg;
namespace configKey = meter_protocol::config;

// Shared by the live samples and the getNetworkType answer, so that the two agree.
constexpr const char* networkType = "wifi";

}  // namespace

FakeMeterPlugin::FakeMeterPlugin(engine::BinaryMessenger& messenger, std::uint64_t seed, std::function<QDateTime()> now)
    : seed(seed),
      now(std::move(now)),
      pattern(seed),
      channel(messenger, meter_protocol::methodChannel),
      live(messenger, meter_protocol::liveChannel) {
  channel.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handle(call, std::move(result)); });
  _setStreamHandler();
  ticker.setInterval(1000);
  // A coarse timer may drift by about 5 %, which does no harm here: each sample is stamped from
  // the clock, not by counting ticks.
  ticker.setTimerType(Qt::CoarseTimer);
  connect(&ticker, &QTimer::timeout, this, &FakeMeterPlugin::_sendSample);
}

// Both handlers capture `this`, so they are taken off before the members they use are destroyed.
FakeMeterPlugin::~FakeMeterPlugin() {
  channel.setMethodCallHandler({});
  live.setStreamHandler({});
}

void FakeMeterPlugin::command(const QString& name, int arg) {
  namespace p = meter_protocol;
  // The parameter `arg` hides the namespace alias of the same name, hence the names qualified
  // through `p`.
  channel.invokeMethod(p::hostCall::command, Map{{p::arg::name, name}, {p::arg::commandArg, arg}});
}

// The ticker runs only while the App listens, so a hidden window costs no wake-ups.
void FakeMeterPlugin::_setStreamHandler() {
  live.setStreamHandler({
      [this](const Value&, engine::EventSink sink) -> std::optional<engine::MethodReply> {
        // The sink is in place before the ticker starts. The first sample follows one interval
        // later, and listening again replaces the sink and restarts the interval.
        liveSink = sink;
        ticker.start();
        return std::nullopt;
      },
      [this](const Value&) -> std::optional<engine::MethodReply> {
        liveSink.reset();
        ticker.stop();
        return std::nullopt;
      },
  });
}

void FakeMeterPlugin::_sendSample() {
  if (!liveSink) return;
  // Each call moves the pattern on by one second, so it must be made once per tick. While nobody
  // listens the pattern stands still and later resumes where it stopped.
  const LivePattern::Rates rates = pattern.next();
  namespace key = meter_protocol::live;
  liveSink->success(
      Map{{key::rx, rates.rx}, {key::tx, rates.tx}, {key::net, networkType}, {key::ts, now().toMSecsSinceEpoch()}});
}

// Takes over only the keys listed here, and only when the value has the expected kind. A
// planResetDay sent as text, say, leaves the earlier day in place while the other entries still
// apply.
void FakeMeterPlugin::_writeConfig(const Map& values) {
  const auto keep = [&](const char* key, bool (Value::*rightKind)() const) {
    if (const Value* value = values.find(key); value && (value->*rightKind)()) config.set(key, *value);
  };
  keep(configKey::unitBits, &Value::isBool);
  keep(configKey::iconMode, &Value::isString);
  keep(configKey::menuBarStyle, &Value::isString);
  keep(configKey::accent, &Value::isNumber);
  keep(configKey::planBytes, &Value::isInt);
  keep(configKey::planResetDay, &Value::isInt);
  keep(configKey::planScope, &Value::isString);
}

// The plan the App sent, used to the share given with --plan-used (40 % unless given).
Map FakeMeterPlugin::_plan() const {
  const auto number = [this](const char* key, std::int64_t fallback) {
    const Value* value = config.find(key);
    return value ? value->intOr(fallback) : fallback;
  };
  DataPlan plan{number(configKey::planBytes, 0), int(number(configKey::planResetDay, 1)), PlanScope::mobile};
  // An inactive plan is answered without a status, so no cycle or used amount is made up for it.
  if (!plan.active()) return planMap(plan, std::nullopt);
  PlanStatus status;
  status.plan = plan;
  status.cycle = planCycle(now().date(), plan.resetDay);
  // The used amount is a share of the allowance, not a sum of the usage history, so clearing the
  // history leaves it alone. A plan of 10,737,418,240 bytes at 0.4 gives 4,294,967,296.
  status.used = std::llround(double(plan.bytes) * planUsed.value_or(0.4));
  status.level = planLevel(status.used, plan.bytes);
  return planMap(plan, status);
}

// Until the App has sent a value, the fallback given here is the answer.
Map FakeMeterPlugin::_config() const {
  const auto entry = [this](const char* key, Value fallback) {
    const Value* value = config.find(key);
    return value ? *value : fallback;
  };
  return {{configKey::unitBits, entry(configKey::unitBits, false)},
          {configKey::iconMode, entry(configKey::iconMode, "total")},
          {configKey::menuBarStyle, entry(configKey::menuBarStyle, "oneLine")}};
}

Map FakeMeterPlugin::_deviceInfo() const {
  return {
      {"manufacturer", "Framework"},
      {"model", "Laptop 13"},
      {"macos", "12.8.0"},
      {"appVersion", QCoreApplication::applicationVersion()},
      {"appBuild", 1},
      {"meterRunning", meterEnabled},
      {"launchAtLogin", launchAtLogin},
  };
}

// The times are counted back from the moment of the call, oldest line first, so the last entry is
// 4 s old whenever the logs are fetched.
QString FakeMeterPlugin::_nativeLogs() const {
  const QDateTime t = now();
  const auto line = [&](int secondsAgo, const char* text) {
    return t.addSecs(-secondsAgo).toString("MM-dd HH:mm:ss.zzz") + ' ' + text;
  };
  return QStringList{line(95, "Meter started (panel on)"), line(94, "Network: wifi (wlan0), not metered"),
                     line(64, "Usage sample booked"), line(34, "Usage sample booked"), line(4, "Usage sample booked")}
      .join('\n');
}

void FakeMeterPlugin::handle(const engine::MethodCall& call, engine::MethodResult result) {
  namespace m = meter_protocol::method;
  using Handler = void (*)(FakeMeterPlugin & self, const Value& args, const MethodResult& result);
  // Built on the first call and shared by all instances, so the entries capture nothing and get
  // the object as `self`. The keys only view their characters, which must live as long as the
  // table.
  static const std::unordered_map<std::string_view, Handler> handlers = {
      {m::startMeter,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) {
         self.meterEnabled = true;
         r.success(true);
       }},
      {m::stopMeter,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) {
         // The flag shows in isMeterRunning and getDeviceInfo; the ticker follows the listener
         // alone.
         self.meterEnabled = false;
         r.success(true);
       }},
      {m::isMeterRunning,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) { r.success(self.meterEnabled); }},
      {m::setConfig,
       [](FakeMeterPlugin& self, const Value& args, const MethodResult& r) {
         if (args.isMap()) self._writeConfig(*args.asMap());
         r.success(true);
       }},
      {m::getConfig, [](FakeMeterPlugin& self, const Value&, const MethodResult& r) { r.success(self._config()); }},
      {m::getToday,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) {
         const QDate today = self.now().date();
         // After clearing, today is still answered as a map under its day key, but with zero
         // usage, whereas getUsage gives an empty list.
         const Usage usage = self.cleared ? Usage{} : DemoUsage(self.seed, self.now()).day(today);
         r.success(usage.toMap(today.toString("yyyy-MM-dd").toStdString()));
       }},
      {m::getUsage,
       [](FakeMeterPlugin& self, const Value& args, const MethodResult& r) {
         if (self.cleared) return r.success(engine::List{});
         // A missing `from` starts at the first day with history, and a missing `to` gives no
         // rows.
         r.success(DemoUsage(self.seed, self.now()).range(args[arg::from].stringOr(""), args[arg::to].stringOr("")));
       }},
      {m::clearUsage,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) {
         // Nothing sets this back, so the history stays empty for the life of this object.
         self.cleared = true;
         r.success(true);
       }},
      {m::debugAddUsage,
       [](FakeMeterPlugin&, const Value& args, const MethodResult& r) {
         // Stores nothing and answers the number of entries received, or 0 when the argument is
         // not a list.
         r.success(std::int64_t(args.isList() ? args.asList()->size() : 0));
       }},
      {m::getLaunchAtLogin,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) { r.success(self.launchAtLogin); }},
      {m::setLaunchAtLogin,
       [](FakeMeterPlugin& self, const Value& args, const MethodResult& r) {
         self.launchAtLogin = args[arg::enabled].boolOr(false);
         // Replies with the resulting state, which is false when the argument is missing.
         r.success(self.launchAtLogin);
       }},
      {m::getDeviceInfo,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) { r.success(self._deviceInfo()); }},
      {m::getNativeLogs,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) { r.success(self._nativeLogs()); }},
      {m::hasMobileData, [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(false); }},
      {m::getPlan, [](FakeMeterPlugin& self, const Value&, const MethodResult& r) { r.success(self._plan()); }},
      {m::getNetworkType, [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(networkType); }},
      {m::isIgnoringBatteryOptimizations,
       [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::openNotificationSettings, [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::openBatterySettings, [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::openAutostartSettings, [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      // Accepted as if the picker had been shown; nothing leaves the demo.
      {m::shareText, [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::shareImage,
       [](FakeMeterPlugin&, const Value& args, const MethodResult& r) { r.success(args[arg::png].isBytes()); }},
      {m::updaterState,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) {
         r.success(Map{{"checked", self.now().addSecs(-3 * 3600).toMSecsSinceEpoch()}});
       }},
      {m::checkForUpdates, [](FakeMeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::getPanel,
       [](FakeMeterPlugin& self, const Value&, const MethodResult& r) {
         r.success(Map{{meter_protocol::panel::available, self.panelAvailable}});
       }},
  };
  if (const auto handler = handlers.find(call.method); handler != handlers.end())
    handler->second(*this, call.arguments, result);
  else
    result.notImplemented();
}
