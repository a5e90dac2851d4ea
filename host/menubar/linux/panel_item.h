#pragma once

#include <memory>
#include <optional>

#include <QDBusConnection>

#include "host/menubar/status_item.h"

class DBusMenu;
class StatusNotifierItem;
class StatusNotifierWatch;
class TrayIconItem;

// The item in a Linux desktop's panel: a StatusNotifierItem, with the menu exported over dbusmenu,
// while a watcher runs on the session bus (X11 and Wayland alike); the XEmbed tray icon in an X11
// session without one; nothing otherwise. It changes form as watchers come and go, showing the last
// view again in the new form.
class PanelItem : public StatusItem {
  Q_OBJECT

 public:
  enum class Form { none, statusNotifier, trayIcon };

  PanelItem(QDBusConnection bus, StatusNotifierWatch& watch, QMenu& menu);
  ~PanelItem() override;

  void show(const PanelView& view) override;
  bool isVisible() const override;
  int height() const override;
  bool showMessage(const QString& title, const QString& text) override;

  Form form() const { return current; }
  // The session is X11 (Qt's xcb platform), where a tray may embed our own widget.
  static bool isX11();
  // Where the form for a session is decided: `known` whether the bus has said if a watcher runs,
  // `x11` is Qt's xcb platform.
  static Form formFor(bool known, bool hasWatcher, bool x11);

 private:
  void _settle();
  void _clicked(QPoint at);
  void _makeStatusNotifier();
  void _makeTrayIcon();

  QDBusConnection bus;
  StatusNotifierWatch& watch;
  QMenu& menu;
  Form current = Form::none;
  std::unique_ptr<DBusMenu> exportedMenu;
  std::unique_ptr<StatusNotifierItem> statusNotifier;
  std::unique_ptr<TrayIconItem> trayIcon;
  std::optional<PanelView> last;
};
