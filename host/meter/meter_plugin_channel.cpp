// The host's answers to the App's calls on "qor/meter".
#include <string_view>
#include <unordered_map>

#include <QCoreApplication>

#include "engine/meter_protocol.h"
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
namespace arg = meter_protocol::arg;

// Null and any value of another kind give nullopt, so an image name of the wrong type counts as no
// name and the sharing code falls back to its default.
std::optional<QString> optionalString(const Value& v) {
  return v.isString() ? std::optional<QString>(v.toQString()) : std::nullopt;
}

// Copies `result` into the closure, because the reply is sent from the main thread after the work
// on the usage queue, when `handle` has already returned.
std::function<void(Value)> replyWith(const MethodResult& result) {
  return [result](Value v) { result.success(std::move(v)); };
}

// A missing or non-numeric count reads as 0, so an entry holding only a wifiRx of 500 becomes
// {500, 0, 0, 0}. The values are matched to the fields of Usage by position, so their order here
// matters.
Usage usageFrom(const Value& entry) {
  const auto count = [&](const char* key) { return entry[key].isNumber() ? entry[key].intOr(0) : 0; };
  return {count("wifiRx"), count("wifiTx"), count("mobileRx"), count("mobileTx")};
}

}  // namespace

// Stores the choice and moves the menu-bar item with it, so startMeter and stopMeter need no
// applyConfig afterwards.
void MeterPlugin::_setMeterEnabled(bool on) {
  services.prefs->set("meter.enabled", on);
  on ? services.menuBar->show() : services.menuBar->hide();
}

// A partial update: each key is examined by itself, and one that is absent or of the wrong kind
// leaves its stored preference alone. This only stores; setConfig calls applyConfig afterwards to
// put the values to use.
void MeterPlugin::_writeConfig(const Map& config) {
  namespace c = meter_protocol::config;
  auto& prefs = *services.prefs;
  if (const Value* bits = config.find(c::unitBits); bits && bits->isBool()) prefs.set("meter.unitBits", *bits);
  // The preference's name is the channel key behind "meter.", so renaming either key in the
  // protocol would also move where its setting is stored.
  for (const char* key : {c::iconMode, c::menuBarStyle}) {
    if (const Value* text = config.find(key); text && text->isString()) prefs.set(std::string("meter.") + key, *text);
  }
  // The colour is 0xAARRGGBB; only its low 32 bits mean anything.
  if (const Value* accent = config.find(c::accent); accent && accent->isNumber())
    prefs.set("meter.accent", std::int64_t{static_cast<std::uint32_t>(accent->intOr(0))});
  // The plan's keys are kept only with sound values, so a bad one leaves the plan as it was.
  if (const Value* bytes = config.find(c::planBytes);
      bytes && bytes->isInt() && *bytes->asInt() >= 0 && *bytes->asInt() <= DataPlan::largest)
    prefs.set("meter.planBytes", *bytes);
  // 1 and 31 are stored; 0 and 32 are ignored.
  if (const Value* day = config.find(c::planResetDay); day && day->isInt() && *day->asInt() >= 1 && *day->asInt() <= 31)
    prefs.set("meter.planResetDay", *day);
  // planScopeFrom serves only as the test here; what is stored is the text as it was sent.
  if (const Value* scope = config.find(c::planScope); scope && scope->isString() && planScopeFrom(scope->toQString()))
    prefs.set("meter.planScope", *scope);
}

engine::Map MeterPlugin::_deviceInfo() const {
  bool numeric = false;
  // A missing property or one such as "12b" leaves `numeric` false and the App gets 0, while "12"
  // gives 12.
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

// Looks the method's name up in a table that is built on the first call and then kept. The
// handlers capture nothing and receive the plugin as an argument, so the static table isn't tied
// to one instance. Its keys are string views, so the names must live as long as the table. Some
// handlers answer before returning; those that need the usage store answer later through
// `background`. An unknown name gets notImplemented.
void MeterPlugin::handle(const engine::MethodCall& call, MethodResult result) {
  namespace m = meter_protocol::method;
  using Handler = void (*)(MeterPlugin & self, const Value& args, const MethodResult& result);
  // Arguments of the wrong kind read as absent: a key of a non-map is null.
  static const std::unordered_map<std::string_view, Handler> handlers = {
      {m::startMeter,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         self._setMeterEnabled(true);
         r.success(true);
       }},
      {m::stopMeter,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         self._setMeterEnabled(false);
         r.success(true);
       }},
      {m::isMeterRunning,
       [](MeterPlugin& self, const Value&, const MethodResult& r) { r.success(self.meterEnabled()); }},
      {m::setConfig,
       [](MeterPlugin& self, const Value& args, const MethodResult& r) {
         // Read before the write, because dataPlan() comes from the preferences that _writeConfig
         // changes. A call that alters only the accent leaves both plans equal and queues no
         // sample.
         const DataPlan before = self.dataPlan();
         // Arguments that are not a map become an empty one: nothing is stored, but applyConfig
         // still runs and the App still gets true.
         self._writeConfig(args.isMap() ? *args.asMap() : Map{});
         self.applyConfig();
         // A changed plan is checked at once, so the tray's plan line follows it.
         if (self.dataPlan() != before) self._queueSample(self.metered());
         r.success(true);
       }},
      {m::getConfig,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         namespace c = meter_protocol::config;
         const MeterMenuBar& bar = *self.services.menuBar;
         // Answers with what the menu bar holds, not with the stored preferences.
         r.success(Map{{c::unitBits, bar.bits()}, {c::iconMode, bar.mode()}, {c::menuBarStyle, bar.style()}});
       }},
      {m::getToday,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         // The metered state and the plan are read now and captured by value, so the work on the
         // usage queue doesn't read them from the plugin while the main thread may be changing
         // them. `self` is captured only to be handed to _checkPlan.
         self.background(
             [self = QPointer(&self), store = self.services.store, now = self.services.now, onHotspot = self.metered(),
              plan = self.dataPlan()]() -> Value {
               // One reading of the clock serves both the sample and the plan check, so the two
               // cannot fall on different sides of midnight.
               const QDateTime at = now();
               Usage today = store->sample(at, onHotspot);
               _checkPlan(self, store->url, plan, at);
               return today.toMap(usageDayKey(now()));
             },
             replyWith(r));
       }},
      {m::getUsage,
       [](MeterPlugin& self, const Value& args, const MethodResult& r) {
         // Copied into strings because `args` is only a reference to the call's arguments, and the
         // work runs later on another thread.
         const std::string from = args[arg::from].stringOr(""), to = args[arg::to].stringOr("");
         self.background(
             [self = QPointer(&self), store = self.services.store, now = self.services.now, onHotspot = self.metered(),
              plan = self.dataPlan(), from, to]() -> Value {
               const QDateTime at = now();
               // Sampling comes before reading the range, so that the traffic since the last
               // periodic sample, up to 30 seconds of it, can be part of the answer.
               store->sample(at, onHotspot);
               _checkPlan(self, store->url, plan, at);
               return store->range(from, to);
             },
             replyWith(r));
       }},
      {m::clearUsage,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         // The outcome crosses threads as one value: a string is the reason for a failure, null
         // means success. The second function turns it into the error or success reply on the main
         // thread.
         self.background(
             [store = self.services.store]() -> Value {
               const std::optional<std::string> failure = store->clear();
               return failure ? Value(*failure) : Value();
             },
             [r](const Value& failure) {
               if (const std::string* why = failure.asString())
                 r.error("clear-failed", *why);
               else
                 r.success(true);
             });
       }},
      {m::debugAddUsage,
       [](MeterPlugin& self, const Value& args, const MethodResult& r) {
         // Copies the list, since the work outlives the reference `args`. Anything but a list
         // counts as empty and is answered with 0.
         const engine::List entries = args.isList() ? *args.asList() : engine::List{};
         self.background(
             [store = self.services.store, entries]() -> Value {
               for (const Value& entry : entries)
                 if (entry["day"].isString()) store->addDaily(*entry["day"].asString(), usageFrom(entry));
               // Counts the entries received, including those skipped for want of a string "day":
               // three entries of which one has no day are answered with 3.
               return std::int64_t(entries.size());
             },
             replyWith(r));
       }},
      {m::getLaunchAtLogin,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         // Calling an empty std::function throws, so each optional service is tested first;
         // without this one the answer is false.
         r.success(self.services.launchAtLogin ? self.services.launchAtLogin() : false);
       }},
      {m::setLaunchAtLogin,
       [](MeterPlugin& self, const Value& args, const MethodResult& r) {
         // A missing or non-boolean argument reads as false and so asks for launching at login to
         // be turned off.
         const bool on = args[arg::enabled].boolOr(false);
         r.success(self.services.setLaunchAtLogin ? self.services.setLaunchAtLogin(on) : false);
       }},
      {m::getDeviceInfo, [](MeterPlugin& self, const Value&, const MethodResult& r) { r.success(self._deviceInfo()); }},
      {m::getNativeLogs,
       [](MeterPlugin&, const Value&, const MethodResult& r) { r.success(NativeLog::shared().text()); }},
      {m::hasMobileData, [](MeterPlugin&, const Value&, const MethodResult& r) { r.success(false); }},
      {m::getNetworkType,
       [](MeterPlugin& self, const Value&, const MethodResult& r) { r.success(self.networkType()); }},
      // Phone settings the App may ask for; a desktop has nothing to open or allow.
      {m::isIgnoringBatteryOptimizations, [](MeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::openNotificationSettings, [](MeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::openBatterySettings, [](MeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::openAutostartSettings, [](MeterPlugin&, const Value&, const MethodResult& r) { r.success(true); }},
      {m::shareText,
       [](MeterPlugin&, const Value& args, const MethodResult& r) {
         // The item's second field, the file path, stays empty, which is how Share recognises
         // text. The reply tells whether the picker was opened, not whether the user chose
         // anything from it.
         r.success(Share::share({{args[arg::text].toQString(), {}}}, args[arg::anchor]));
       }},
      {m::shareImage,
       [](MeterPlugin&, const Value& args, const MethodResult& r) {
         // Null when the argument is not a byte array; then no file is written and the reply is
         // false.
         const engine::Bytes* png = args[arg::png].asBytes();
         std::optional<QString> file;
         if (png)
           file =
               Share::writeSharedImage(QByteArray(reinterpret_cast<const char*>(png->data()), qsizetype(png->size())),
                                       optionalString(args[arg::name]));
         r.success(file ? Share::share({{{}, *file}}, args[arg::anchor]) : false);
       }},
      {m::updaterState,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         // Null tells the App that there is no updater state to show.
         r.success(self.services.updaterState ? self.services.updaterState() : Value());
       }},
      {m::checkForUpdates,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         r.success(self.services.checkForUpdates ? self.services.checkForUpdates() : false);
       }},
      {m::getPlan,
       [](MeterPlugin& self, const Value&, const MethodResult& r) {
         self.background(
             [self = QPointer(&self), store = self.services.store, now = self.services.now, onHotspot = self.metered(),
              plan = self.dataPlan()]() -> Value {
               const QDateTime at = now();
               store->sample(at, onHotspot);
               // The status from _checkPlan is used twice: here for the reply, and by _checkPlan
               // itself for the main thread.
               return planMap(plan, _checkPlan(self, store->url, plan, at));
             },
             replyWith(r));
       }},
      {m::getPanel, [](MeterPlugin& self, const Value&, const MethodResult& r) { r.success(self._tellPanel()); }},
  };
  if (const auto handler = handlers.find(call.method); handler != handlers.end())
    handler->second(*this, call.arguments, result);
  else
    result.notImplemented();
}
