/*
 * Prepares the App's look and data plan by writing to its preferences store, which each function
 * opens for itself, and by setting a Qt palette.
 */
#include "host/demo/demo_theme.h"

#include <QApplication>
#include <QPalette>

#include "engine/preferences_store.h"

namespace {

// The App stores its theme mode as the index of system, light, dark.
constexpr const char* themeModeKey = "themeMode";

QPalette paletteFor(DemoTheme theme) {
  if (theme == DemoTheme::light) return QPalette(QColor(0xf3, 0xf3, 0xf5), QColor(0xfb, 0xfb, 0xfc));
  return QPalette(QColor(0x2a, 0x2a, 0x2e), QColor(0x1c, 0x1c, 0x1f));
}

}  // namespace

std::optional<QString> applyDemoTheme(DemoTheme theme) {
  if (theme == DemoTheme::system) return std::nullopt;
  engine::PreferencesStore preferences(engine::PreferencesStore::defaultPath("app"));
  // The enum value is stored unchanged, so the order of DemoTheme must match the App's index.
  if (!preferences.set(themeModeKey, static_cast<int>(theme)))
    return QString("the App's preferences %1 could not be written").arg(preferences.path());
  QApplication::setPalette(paletteFor(theme));
  return std::nullopt;
}

void applyDemoPlan() {
  engine::PreferencesStore preferences(engine::PreferencesStore::defaultPath("app"));
  // 10,737,418,240 bytes; the 64-bit operand keeps the shift from overflowing an int.
  preferences.set("planBytes", std::int64_t{10} << 30);
  preferences.set("planResetDay", 1);
  preferences.set("planScope", "all");
}
