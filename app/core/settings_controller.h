#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QObject>

#include "app/core/test_unit.h"
#include "engine/preferences_store.h"
#include "engine/value.h"

// Stored by index (the position below); the names are what the host receives.
enum class ThemeMode { system, light, dark };
enum class IconMode { total, download, upload };
enum class MenuBarStyle { classic, oneLine, colour };
enum class NotifStyle { classic, dashboard, graph, minimal };
// Which traffic counts against the data plan: mobile data and hotspot only, or all of it.
enum class PlanScope { mobile, all };

inline constexpr std::array<std::string_view, 3> iconModeNames{"total", "download", "upload"};
inline constexpr std::array<std::string_view, 3> menuBarStyleNames{"classic", "oneLine", "colour"};
inline constexpr std::array<std::string_view, 4> notifStyleNames{"classic", "dashboard", "graph", "minimal"};
inline constexpr std::array<std::string_view, 2> planScopeNames{"mobile", "all"};

// A data plan: an allowance per billing cycle (0: none), the day of the month the cycle starts on
// (1–31) and the traffic that counts.
struct DataPlanSettings {
  static constexpr std::int64_t largest = std::int64_t{1} << 50;  // 1 PB

  std::int64_t planBytes = 0;
  int planResetDay = 1;
  PlanScope planScope = PlanScope::mobile;

  bool active() const { return planBytes > 0; }
  bool operator==(const DataPlanSettings&) const = default;
};

// The accent colour until the user picks one, as 32-bit ARGB.
inline constexpr std::uint32_t defaultSeed = 0xFFFF6D00;

// The settings as they stand, each named like its preference key (the accent colour's key is "seed").
struct SettingsValues {
  ThemeMode themeMode = ThemeMode::system;
  QColor seed = QColor::fromRgba(defaultSeed);
  bool meterEnabled = true;
  bool meterBits = false;
  IconMode iconMode = IconMode::total;
  MenuBarStyle menuBarStyle = MenuBarStyle::oneLine;
  bool lockScreen = true;
  NotifStyle notifStyle = NotifStyle::classic;
  int testSeconds = 10;
  TestUnit testUnit = TestUnit::mbps;
  bool warnOnMobile = true;
  bool taskbarMeter = true;
  bool crashReports = true;
  DataPlanSettings plan;
};

// Every user setting of the App. Loaded from the preferences at construction, written back at once
// on every change, and announced with `changed()` after every change. The menu-bar settings are
// mirrored to the host, and changes made in the host's menu come back through `_fromNative`. Beside
// them it keeps whether the desktop can show the panel item, asked at construction and then followed
// through the host's "panel" calls, also announced with `changed()`.
// One controller lives for the life of the App, on the main thread.
class SettingsController : public QObject {
  Q_OBJECT

 public:
  // Loads the settings and starts receiving the host's menu-bar changes. The store must outlive it.
  explicit SettingsController(engine::PreferencesStore& preferences, QObject* parent = nullptr);
  ~SettingsController() override;

  ThemeMode themeMode() const { return values.themeMode; }
  QColor seed() const { return values.seed; }
  bool meterEnabled() const { return values.meterEnabled; }
  bool meterBits() const { return values.meterBits; }
  IconMode iconMode() const { return values.iconMode; }
  MenuBarStyle menuBarStyle() const { return values.menuBarStyle; }
  bool lockScreen() const { return values.lockScreen; }
  NotifStyle notifStyle() const { return values.notifStyle; }
  int testSeconds() const { return values.testSeconds; }
  TestUnit testUnit() const { return values.testUnit; }
  bool warnOnMobile() const { return values.warnOnMobile; }
  bool taskbarMeter() const { return values.taskbarMeter; }
  bool crashReports() const { return values.crashReports; }
  const DataPlanSettings& plan() const { return values.plan; }
  // Whether the desktop can show the panel item, as the host last said; true until it says otherwise.
  // Not a setting: the host reports it, and it is never stored.
  bool panelAvailable() const { return panelShows; }

  void setThemeMode(ThemeMode mode);
  void setSeed(QColor colour);
  // Completes once the host has started (after receiving the settings) or stopped its meter.
  QCoro::Task<> setMeterEnabled(bool on);
  void setMeterBits(bool bits);
  void setIconMode(IconMode mode);
  void setMenuBarStyle(MenuBarStyle style);
  void setTestSeconds(int seconds);
  void setTestUnit(TestUnit unit);
  void setWarnOnMobile(bool warn);
  // Completes once crash reporting has taken the new consent.
  QCoro::Task<> setCrashReports(bool on);
  // Stores the data plan (its allowance within 0 and 1 PB, its reset day within 1–31) and sends it to
  // the host; a plan outside those is refused and false returned.
  bool setPlan(const DataPlanSettings& plan);
  // Records that the meter was started once; listeners are not told.
  void setOnboarded();

  // Sends the host its configuration; completes when the host has answered (or could not be reached).
  QCoro::Task<> syncNative();

  // The host's configuration built from the settings.
  engine::Map _nativeConfig() const;
  // Applies a change made in the host's menu-bar menu; never sent back to the host.
  void _fromNative(const engine::Map& change);
  // Asks the host whether the panel item can show; news from the host meanwhile wins over the answer.
  QCoro::Task<> _loadPanel();

 signals:
  void changed();

 private:
  void _load();
  void _loadPlan();
  void _store(const std::string& key, engine::Value value);

  void _setPanelAvailable(bool available);

  engine::PreferencesStore& preferences;
  SettingsValues values;
  bool panelShows = true;
  int panelNews = 0;  // the host's "panel" calls so far
};
