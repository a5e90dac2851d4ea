#include "host/demo/fake_meter.h"

#include <QCoreApplication>

#include "host/demo/demo_usage.h"

namespace {

using engine::Map;
using engine::Value;

constexpr const char* networkType = "wifi";

}  // namespace

FakeMeterPlugin::FakeMeterPlugin(engine::BinaryMessenger& messenger, std::uint64_t seed, std::function<QDateTime()> now)
    : seed(seed), now(std::move(now)), pattern(seed), channel(messenger, "qor/meter"), live(messenger, "qor/live") {
  channel.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handle(call, std::move(result)); });
  _setStreamHandler();
  ticker.setInterval(1000);
  ticker.setTimerType(Qt::CoarseTimer);
  connect(&ticker, &QTimer::timeout, this, &FakeMeterPlugin::_sendSample);
}

FakeMeterPlugin::~FakeMeterPlugin() {
  channel.setMethodCallHandler({});
  live.setStreamHandler({});
}

void FakeMeterPlugin::command(const QString& name, int arg) {
  channel.invokeMethod("command", Map{{"name", name}, {"arg", arg}});
}

// The ticker runs only while the App listens, so a hidden window costs no wake-ups.
void FakeMeterPlugin::_setStreamHandler() {
  live.setStreamHandler({
      [this](const Value&, engine::EventSink sink) -> std::optional<engine::MethodReply> {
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
  const LivePattern::Rates rates = pattern.next();
  liveSink->success(Map{{"rx", rates.rx}, {"tx", rates.tx}, {"net", networkType}, {"ts", now().toMSecsSinceEpoch()}});
}

void FakeMeterPlugin::_writeConfig(const Map& values) {
  const auto keep = [&](const char* key, bool (Value::*rightKind)() const) {
    if (const Value* value = values.find(key); value && (value->*rightKind)()) config.set(key, *value);
  };
  keep("unitBits", &Value::isBool);
  keep("iconMode", &Value::isString);
  keep("menuBarStyle", &Value::isString);
  keep("accent", &Value::isNumber);
}

Map FakeMeterPlugin::_config() const {
  const auto entry = [this](const char* key, Value fallback) {
    const Value* value = config.find(key);
    return value ? *value : fallback;
  };
  return {{"unitBits", entry("unitBits", false)},
          {"iconMode", entry("iconMode", "total")},
          {"menuBarStyle", entry("menuBarStyle", "oneLine")}};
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

QString FakeMeterPlugin::_nativeLogs() const {
  const QDateTime t = now();
  const auto line = [&](int secondsAgo, const char* text) {
    return t.addSecs(-secondsAgo).toString("MM-dd HH:mm:ss.zzz") + ' ' + text;
  };
  return QStringList{line(95, "Meter started (menu bar on)"), line(94, "Network: wifi (wlan0), not metered"),
                     line(64, "Usage sample booked"), line(34, "Usage sample booked"), line(4, "Usage sample booked")}
      .join('\n');
}

void FakeMeterPlugin::handle(const engine::MethodCall& call, engine::MethodResult result) {
  const Value& args = call.arguments;
  const std::string& method = call.method;
  const DemoUsage usage(seed, now());

  if (method == "startMeter" || method == "stopMeter") {
    meterEnabled = method == "startMeter";
    result.success(true);
  } else if (method == "isMeterRunning") {
    result.success(meterEnabled);
  } else if (method == "setConfig") {
    if (args.isMap()) _writeConfig(*args.asMap());
    result.success(true);
  } else if (method == "getConfig") {
    result.success(_config());
  } else if (method == "getToday") {
    const QDate today = now().date();
    result.success((cleared ? Usage{} : usage.day(today)).toMap(today.toString("yyyy-MM-dd").toStdString()));
  } else if (method == "getUsage") {
    result.success(cleared ? engine::List{} : usage.range(args["from"].stringOr(""), args["to"].stringOr("")));
  } else if (method == "clearUsage") {
    cleared = true;
    result.success(true);
  } else if (method == "debugAddUsage") {
    result.success(std::int64_t(args.isList() ? args.asList()->size() : 0));
  } else if (method == "getLaunchAtLogin") {
    result.success(launchAtLogin);
  } else if (method == "setLaunchAtLogin") {
    launchAtLogin = args["enabled"].boolOr(false);
    result.success(launchAtLogin);
  } else if (method == "getDeviceInfo") {
    result.success(_deviceInfo());
  } else if (method == "getNativeLogs") {
    result.success(_nativeLogs());
  } else if (method == "hasMobileData") {
    result.success(false);
  } else if (method == "getNetworkType") {
    result.success(networkType);
  } else if (method == "isIgnoringBatteryOptimizations" || method == "openNotificationSettings" ||
             method == "openBatterySettings" || method == "openAutostartSettings") {
    result.success(true);
  } else if (method == "shareText") {
    // Accepted as if the picker had been shown; nothing leaves the demo.
    result.success(true);
  } else if (method == "shareImage") {
    result.success(args["png"].isBytes());
  } else if (method == "updaterState") {
    result.success(Map{{"checked", now().addSecs(-3 * 3600).toMSecsSinceEpoch()}});
  } else if (method == "checkForUpdates") {
    result.success(true);
  } else {
    result.notImplemented();
  }
}
