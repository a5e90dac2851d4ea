#pragma once

#include <QDBusConnection>
#include <QDBusVariant>

#include "app/core/theme/desktop_color_scheme.h"

// The colour-scheme preference of the XDG desktop portal's Settings interface (namespace
// "org.freedesktop.appearance", key "color-scheme": 1 dark, 2 light, 0 none), read once at start and
// then followed through its SettingChanged signal. Desktops without Qt's platform theme (GNOME among
// them) state their dark mode only there.
class PortalColorScheme : public DesktopColorScheme {
  Q_OBJECT

 public:
  static constexpr int readLimitMs = 1000;  // a portal slower than this is taken as absent

  PortalColorScheme(QDBusConnection bus, QObject* parent);

  std::optional<Brightness> preference() const override { return stated; }

 private slots:
  void _settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void _read();

  QDBusConnection bus;
  std::optional<Brightness> stated;
};
