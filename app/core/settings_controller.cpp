/*
 * Keeps the settings in memory, in the preferences store and in step with the host. A setter
 * typically changes `values`, stores the entry, which emits changed(), and for a setting the host
 * uses sends the whole configuration with syncNative(). Changes made on the host arrive in
 * _fromNative(), which stores them without sending them again. Whether the panel item can show is
 * tracked apart from the settings and is not stored.
 */
#include "app/core/settings_controller.h"

#include <QPointer>

#include "app/core/app_log.h"
#include "app/core/crash_reporting.h"
#include "app/core/error_hooks.h"
#include "app/core/meter_channel.h"

namespace {

// The stored index of an enumeration with `count` values, or `fallback` when missing or out of range.
template <typename E>
E storedIndex(const engine::PreferencesStore& preferences, const std::string& key, std::size_t count, E fallback) {
  // With a count of 3, a stored 2 is accepted, while 3 or -1 gives the fallback. Because the index
  // is stored, reordering the enumerators would change what existing entries mean.
  const auto index = preferences.getInt(key);
  return index && *index >= 0 && static_cast<std::size_t>(*index) < count ? static_cast<E>(*index) : fallback;
}

// The value whose name is `name`, when there is one.
template <typename E, std::size_t N>
std::optional<E> named(const std::array<std::string_view, N>& names, const engine::Value& name) {
  // The position in `names` is the enumerator's value, so array and enumeration must keep the same
  // order.
  if (!name.isString()) return std::nullopt;
  for (std::size_t k = 0; k < N; ++k)
    if (names[k] == *name.asString()) return static_cast<E>(k);
  return std::nullopt;
}

template <typename E, std::size_t N>
std::string nameOf(const std::array<std::string_view, N>& names, E value) {
  // There is no range check here: `value` must be below N.
  return std::string(names[static_cast<std::size_t>(value)]);
}

const engine::Value& entry(const engine::Map& map, std::string_view key) {
  // The static empty value lets a missing key be returned by reference without pointing at a
  // temporary.
  static const engine::Value none;
  const engine::Value* value = map.find(key);
  return value ? *value : none;
}

int index(auto value) { return static_cast<int>(value); }

// QRgb is an unsigned 32-bit number, so widening keeps it positive: opaque black, 0xff000000, is
// stored as 4278190080. _load() narrows it back.
std::int64_t argb(const QColor& colour) { return static_cast<std::int64_t>(colour.rgba()); }

}  // namespace

SettingsController::SettingsController(engine::PreferencesStore& preferences, QObject* parent)
    : QObject(parent), preferences(preferences) {
  // Loading comes before the receivers are set, as it would overwrite a change from the host
  // already applied to `values`.
  _load();
  MeterChannel::onConfig = [this](const engine::Map& change) { _fromNative(change); };
  MeterChannel::onPanel = [this](bool available) {
    ++panelNews;
    _setPanelAvailable(available);
  };
  MeterChannel::_listenToNative();
  ErrorHooks::spawn(_loadPanel());
}

SettingsController::~SettingsController() {
  // Both receivers capture `this`, so they must be gone before the object is.
  MeterChannel::onConfig = nullptr;
  MeterChannel::onPanel = nullptr;
}

void SettingsController::_load() {
  const auto boolOr = [this](const std::string& key, bool fallback) {
    return preferences.getBool(key).value_or(fallback);
  };
  const SettingsValues defaults;
  values.themeMode = storedIndex(preferences, "themeMode", 3, defaults.themeMode);
  preferences.remove("amoled");
  if (const auto seed = preferences.getInt("seed")) values.seed = QColor::fromRgba(static_cast<QRgb>(*seed));
  values.meterEnabled = boolOr("meterEnabled", defaults.meterEnabled);
  values.meterBits = boolOr("meterBits", defaults.meterBits);
  values.iconMode = storedIndex(preferences, "iconMode", iconModeNames.size(), defaults.iconMode);
  values.menuBarStyle = storedIndex(preferences, "menuBarStyle", menuBarStyleNames.size(), defaults.menuBarStyle);
  values.lockScreen = boolOr("lockScreen", defaults.lockScreen);
  values.notifStyle = storedIndex(preferences, "notifStyle", notifStyleNames.size(), defaults.notifStyle);
  // Only 6, 10 and 15 are accepted; a stored 12 gives the default.
  const auto seconds = preferences.getInt("testSeconds");
  values.testSeconds = seconds && (*seconds == 6 || *seconds == 10 || *seconds == 15) ? static_cast<int>(*seconds)
                                                                                      : defaults.testSeconds;
  values.testUnit = storedIndex(preferences, "testUnit", 2, defaults.testUnit);
  values.warnOnMobile = boolOr("warnOnMobile", defaults.warnOnMobile);
  values.taskbarMeter = boolOr("taskbarMeter", defaults.taskbarMeter);
  values.crashReports = boolOr("crashReports", defaults.crashReports);
  _loadPlan();
}

// Each entry is checked on its own, so a reset day of 32 falls back without losing a valid
// planBytes. The scope is stored by name, unlike the enumerations in _load().
void SettingsController::_loadPlan() {
  DataPlanSettings plan;
  if (const auto bytes = preferences.getInt("planBytes"); bytes && *bytes >= 0 && *bytes <= DataPlanSettings::largest)
    plan.planBytes = *bytes;
  if (const auto day = preferences.getInt("planResetDay"); day && *day >= 1 && *day <= 31)
    plan.planResetDay = static_cast<int>(*day);
  if (const auto scope = preferences.get("planScope"))
    plan.planScope = named<PlanScope>(planScopeNames, *scope).value_or(plan.planScope);
  values.plan = plan;
}

// Callers update `values` first, because changed() is emitted here, before they regain control.
void SettingsController::_store(const std::string& key, engine::Value value) {
  preferences.set(key, std::move(value));
  emit changed();
}

void SettingsController::setThemeMode(ThemeMode mode) {
  values.themeMode = mode;
  _store("themeMode", index(mode));
}

void SettingsController::setSeed(QColor colour) {
  values.seed = colour;
  _store("seed", argb(colour));
  ErrorHooks::spawn(syncNative());
}

QCoro::Task<> SettingsController::setMeterEnabled(bool on) {
  AppLog::instance().i(QStringLiteral("Status bar meter ") + (on ? "enabled" : "disabled"));
  values.meterEnabled = on;
  _store("meterEnabled", on);
  if (on) {
    // Awaited before start(), so that the configuration is sent before the meter is started.
    co_await syncNative();
    co_await MeterChannel::start();
  } else {
    co_await MeterChannel::stop();
  }
}

void SettingsController::setMeterBits(bool bits) {
  values.meterBits = bits;
  _store("meterBits", bits);
  ErrorHooks::spawn(syncNative());
}

void SettingsController::setIconMode(IconMode mode) {
  values.iconMode = mode;
  _store("iconMode", index(mode));
  ErrorHooks::spawn(syncNative());
}

void SettingsController::setMenuBarStyle(MenuBarStyle style) {
  values.menuBarStyle = style;
  _store("menuBarStyle", index(style));
  ErrorHooks::spawn(syncNative());
}

void SettingsController::setTestSeconds(int seconds) {
  values.testSeconds = seconds;
  _store("testSeconds", seconds);
}

void SettingsController::setTestUnit(TestUnit unit) {
  values.testUnit = unit;
  _store("testUnit", index(unit));
}

void SettingsController::setWarnOnMobile(bool warn) {
  values.warnOnMobile = warn;
  _store("warnOnMobile", warn);
}

QCoro::Task<> SettingsController::setCrashReports(bool on) {
  AppLog::instance().i(QStringLiteral("Crash reports ") + (on ? "on" : "off"));
  values.crashReports = on;
  _store("crashReports", on);
  co_await CrashReporting::setEnabled(on);
}

bool SettingsController::setPlan(const DataPlanSettings& plan) {
  // Checked before anything changes, so a refused plan leaves both `values` and the store as they
  // were.
  if (plan.planBytes < 0 || plan.planBytes > DataPlanSettings::largest || plan.planResetDay < 1 ||
      plan.planResetDay > 31)
    return false;
  values.plan = plan;
  // The first two entries go straight to the store; only the third uses _store(), so changed() is
  // emitted once, when the plan is complete.
  preferences.set("planBytes", plan.planBytes);
  preferences.set("planResetDay", plan.planResetDay);
  _store("planScope", nameOf(planScopeNames, plan.planScope));
  ErrorHooks::spawn(syncNative());
  return true;
}

void SettingsController::setOnboarded() { preferences.set("onboarded", true); }

QCoro::Task<> SettingsController::syncNative() { co_await MeterChannel::setConfig(_nativeConfig()); }

// Sends the full set each time, so the host needs no earlier call to make sense of it. The keys
// "unitBits" and "accent" carry what the store calls "meterBits" and "seed".
engine::Map SettingsController::_nativeConfig() const {
  return {{"unitBits", values.meterBits},
          {"iconMode", nameOf(iconModeNames, values.iconMode)},
          {"menuBarStyle", nameOf(menuBarStyleNames, values.menuBarStyle)},
          {"lockScreen", values.lockScreen},
          {"accent", argb(values.seed)},
          {"notifStyle", nameOf(notifStyleNames, values.notifStyle)},
          {"taskbarMeter", values.taskbarMeter},
          {"planBytes", values.plan.planBytes},
          {"planResetDay", values.plan.planResetDay},
          {"planScope", nameOf(planScopeNames, values.plan.planScope)}};
}

QCoro::Task<> SettingsController::_loadPanel() {
  QPointer<SettingsController> self(this);
  // A panel call from the host during the wait is newer than the awaited answer. If the count was
  // 0 and such a call made it 1, the answer is discarded.
  const int newsBefore = panelNews;
  const bool available = co_await MeterChannel::panelAvailable();
  // The controller may be destroyed during the wait, so `self` is tested before the member is
  // read.
  if (self && panelNews == newsBefore) _setPanelAvailable(available);
}

void SettingsController::_setPanelAvailable(bool available) {
  // Repeated news causes neither a log line nor a signal.
  if (available == panelShows) return;
  panelShows = available;
  AppLog::instance().i(available ? QStringLiteral("Panel: the item can show")
                                 : QStringLiteral("Panel: no item can show"));
  emit changed();
}

// Entries are applied one by one; a missing entry or an unknown name leaves its setting alone.
// syncNative() is not called, as it would only send the host its own values back.
void SettingsController::_fromNative(const engine::Map& change) {
  if (const auto style = named<MenuBarStyle>(menuBarStyleNames, entry(change, "menuBarStyle"))) {
    values.menuBarStyle = *style;
    preferences.set("menuBarStyle", index(*style));
  }
  if (const auto mode = named<IconMode>(iconModeNames, entry(change, "iconMode"))) {
    values.iconMode = *mode;
    preferences.set("iconMode", index(*mode));
  }
  if (const bool* bits = entry(change, "unitBits").asBool()) {
    values.meterBits = *bits;
    preferences.set("meterBits", *bits);
  }
  // Emitted once per call from the host, even when no entry was recognised.
  emit changed();
}
