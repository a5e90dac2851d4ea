#include "host/menubar/linux/panel_item.h"

#include <QGuiApplication>
#include <QMenu>

#include "host/menubar/linux/dbus_menu.h"
#include "host/menubar/linux/status_notifier_item.h"
#include "host/menubar/linux/status_notifier_watch.h"
#include "host/menubar/tray_icon_item.h"

namespace {

constexpr const char* menuPath = "/MenuBar";

}  // namespace

PanelItem::PanelItem(QDBusConnection bus, StatusNotifierWatch& watch, QMenu& menu)
    : bus(std::move(bus)), watch(watch), menu(menu) {
  connect(&watch, &StatusNotifierWatch::changed, this, &PanelItem::_settle);
  connect(&watch, &StatusNotifierWatch::changed, this, &StatusItem::visibilityChanged);
  _settle();
}

PanelItem::~PanelItem() = default;

bool PanelItem::isX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

PanelItem::Form PanelItem::formFor(bool known, bool hasWatcher, bool x11) {
  if (!known) return Form::none;
  if (hasWatcher) return Form::statusNotifier;
  return x11 ? Form::trayIcon : Form::none;
}

// Qt's own tray icon would turn into a D-Bus item of its own when a watcher runs, so the tray icon
// exists only once the bus has said that none does.
void PanelItem::_settle() {
  const Form wanted = formFor(watch.isKnown(), watch.hasWatcher(), isX11());
  if (wanted == current) return;
  statusNotifier.reset();
  exportedMenu.reset();
  trayIcon.reset();
  current = wanted;
  if (current == Form::statusNotifier) _makeStatusNotifier();
  if (current == Form::trayIcon) _makeTrayIcon();
  if (last) show(*last);
  emit visibilityChanged();
}

void PanelItem::_makeStatusNotifier() {
  exportedMenu = std::make_unique<DBusMenu>(bus, QString::fromLatin1(menuPath), menu);
  statusNotifier = std::make_unique<StatusNotifierItem>(bus, watch, exportedMenu->path());
  connect(statusNotifier.get(), &StatusNotifierItem::registeredChanged, this, &StatusItem::visibilityChanged);
  connect(statusNotifier.get(), &StatusNotifierItem::activateRequested, this, &PanelItem::_clicked);
  connect(statusNotifier.get(), &StatusNotifierItem::contextMenuRequested, this, &PanelItem::_clicked);
  connect(statusNotifier.get(), &StatusNotifierItem::secondaryActivateRequested, this,
          &StatusItem::openWindowRequested);
}

void PanelItem::_makeTrayIcon() {
  trayIcon = std::make_unique<TrayIconItem>(menu);
  connect(trayIcon.get(), &StatusItem::messageClicked, this, &StatusItem::messageClicked);
  connect(trayIcon.get(), &StatusItem::heightChanged, this, &StatusItem::heightChanged);
  connect(trayIcon.get(), &StatusItem::visibilityChanged, this, &StatusItem::visibilityChanged);
}

// Hosts that open the exported menu themselves never ask; the others get the menu where they
// clicked. A Wayland client cannot place a menu of its own on the panel, so there the click opens
// the window instead.
void PanelItem::_clicked(QPoint at) {
  if (isX11())
    menu.popup(at);
  else
    emit openWindowRequested();
}

void PanelItem::show(const PanelView& view) {
  last = view;
  if (statusNotifier) statusNotifier->show(view);
  if (trayIcon) trayIcon->show(view);
}

bool PanelItem::isVisible() const {
  if (statusNotifier) return statusNotifier->isRegistered() && watch.hasHost();
  return trayIcon && trayIcon->isVisible();
}

int PanelItem::height() const { return trayIcon ? trayIcon->height() : 0; }

bool PanelItem::showMessage(const QString& title, const QString& text) {
  return trayIcon && trayIcon->showMessage(title, text);
}
