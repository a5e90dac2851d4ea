// The host's answers to the App's calls on "qor/meter".
#include <QCoreApplication>

#include "engine/preferences_store.h"
#include "host/meter/device_info.h"
#include "host/meter/meter_menu_bar.h"
#include "host/meter/meter_plugin.h"
#include "host/meter/native_log.h"
#include "host/meter/share.h"
#include "host/metering/usage_store.h"

namespace {

using engine::Map;
using engine::MethodResult;
using engine::Value;

std::optional<QString> optionalString(const Value& v) {
  return v.isString() ? std::optional<QString>(v.toQString()) : std::nullopt;
}

Usage usageFrom(const Value& entry) {
  const auto count = [&](const char* key) { return entry[key].isNumber() ? entry[key].intOr(0) : 0; };
  return {count("wifiRx"), count("wifiTx"), count("mobileRx"), count("mobileTx")};
}

}  // namespace

void MeterPlugin::_writeConfig(const Map& config) {
  auto& prefs = *services.prefs;
  if (const Value* bits = config.find("unitBits"); bits && bits->isBool()) prefs.set("meter.unitBits", *bits);
  for (const char* key : {"iconMode", "menuBarStyle"}) {
    if (const Value* text = config.find(key); text && text->isString()) prefs.set(std::string("meter.") + key, *text);
  }
  // The colour is 0xAARRGGBB; only its low 32 bits mean anything.
  if (const Value* accent = config.find("accent"); accent && accent->isNumber())
    prefs.set("meter.accent", std::int64_t{static_cast<std::uint32_t>(accent->intOr(0))});
}

engine::Map MeterPlugin::_deviceInfo() const {
  bool numeric = false;
  const int build = QCoreApplication::instance()->property("buildNumber").toString().toInt(&numeric);
  return {
      {"manufacturer", DeviceInfo::manufacturer()},
      {"model", DeviceInfo::model()},
      {"macos", DeviceInfo::osVersion()},
      {"appVersion", QCoreApplication::applicationVersion()},
      {"appBuild", numeric ? build : 0},
      {"meterRunning", meterEnabled()},
      {"launchAtLogin", services.launchAtLogin ? services.launchAtLogin() : false},
  };
}

void MeterPlugin::handle(const engine::MethodCall& call, MethodResult result) {
  static const Map empty;
  const Map& args = call.arguments.isMap() ? *call.arguments.asMap() : empty;
  const Value argValue = call.arguments.isMap() ? call.arguments : Value(Map{});
  const std::string& method = call.method;
  const auto reply = [result](Value v) { result.success(std::move(v)); };
  UsageStore* store = services.store;

  if (method == "startMeter" || method == "stopMeter") {
    const bool on = method == "startMeter";
    services.prefs->set("meter.enabled", on);
    on ? services.menuBar->show() : services.menuBar->hide();
    result.success(true);
  } else if (method == "isMeterRunning") {
    result.success(meterEnabled());
  } else if (method == "setConfig") {
    _writeConfig(args);
    applyConfig();
    result.success(true);
  } else if (method == "getConfig") {
    result.success(Map{{"unitBits", services.menuBar->bits()},
                       {"iconMode", services.menuBar->mode()},
                       {"menuBarStyle", services.menuBar->style()}});
  } else if (method == "getToday") {
    const bool onHotspot = metered();
    background(
        [store, now = services.now, onHotspot]() -> Value {
          Usage today = store->sample(now(), onHotspot);
          return today.toMap(usageDayKey(now()));
        },
        reply);
  } else if (method == "getUsage") {
    const bool onHotspot = metered();
    const std::string from = argValue["from"].stringOr(""), to = argValue["to"].stringOr("");
    background(
        [store, now = services.now, onHotspot, from, to]() -> Value {
          store->sample(now(), onHotspot);
          return store->range(from, to);
        },
        reply);
  } else if (method == "clearUsage") {
    background(
        [store]() -> Value {
          store->clear();
          return true;
        },
        reply);
  } else if (method == "debugAddUsage") {
    const engine::List entries = call.arguments.isList() ? *call.arguments.asList() : engine::List{};
    background(
        [store, entries]() -> Value {
          for (const Value& entry : entries)
            if (entry["day"].isString()) store->addDaily(*entry["day"].asString(), usageFrom(entry));
          return std::int64_t(entries.size());
        },
        reply);
  } else if (method == "getLaunchAtLogin") {
    result.success(services.launchAtLogin ? services.launchAtLogin() : false);
  } else if (method == "setLaunchAtLogin") {
    const bool on = argValue["enabled"].boolOr(false);
    result.success(services.setLaunchAtLogin ? services.setLaunchAtLogin(on) : false);
  } else if (method == "getDeviceInfo") {
    result.success(_deviceInfo());
  } else if (method == "getNativeLogs") {
    result.success(NativeLog::shared().text());
  } else if (method == "hasMobileData") {
    result.success(false);
  } else if (method == "getNetworkType") {
    result.success(networkType());
  } else if (method == "isIgnoringBatteryOptimizations" || method == "openNotificationSettings" ||
             method == "openBatterySettings" || method == "openAutostartSettings") {
    result.success(true);
  } else if (method == "shareText") {
    result.success(Share::share({{argValue["text"].toQString(), {}}}, argValue["anchor"]));
  } else if (method == "shareImage") {
    const engine::Bytes* png = argValue["png"].asBytes();
    std::optional<QString> file;
    if (png)
      file = Share::writeSharedImage(QByteArray(reinterpret_cast<const char*>(png->data()), qsizetype(png->size())),
                                     optionalString(argValue["name"]));
    result.success(file ? Share::share({{{}, *file}}, argValue["anchor"]) : false);
  } else if (method == "updaterState") {
    result.success(services.updaterState ? services.updaterState() : Value());
  } else if (method == "checkForUpdates") {
    result.success(services.checkForUpdates ? services.checkForUpdates() : false);
  } else {
    result.notImplemented();
  }
}
