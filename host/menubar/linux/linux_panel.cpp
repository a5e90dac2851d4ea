#include "host/menubar/linux/linux_panel.h"

#include <QSystemTrayIcon>

#include "host/menubar/linux/panel_item.h"

namespace {

constexpr int trayPollMs = 10'000;

}  // namespace

LinuxPanel::LinuxPanel(QDBusConnection bus) : bus(bus), watch(bus) {
  trayPoll.setInterval(trayPollMs);
  connect(&trayPoll, &QTimer::timeout, this, &LinuxPanel::_recheck);
  connect(&watch, &StatusNotifierWatch::changed, this, &LinuxPanel::_recheck);
}

bool LinuxPanel::showsItems(bool known, bool hasWatcher, bool hasHost, bool x11,
                            const std::function<bool()>& xembedTray) {
  if (!known) return false;
  if (hasWatcher) return hasHost;
  return x11 && xembedTray();
}

// Qt decides once per process whether its tray icons are D-Bus items, the first time it is asked,
// so the XEmbed tray is only asked about while no watcher runs.
bool LinuxPanel::showsItems() const {
  return showsItems(watch.isKnown(), watch.hasWatcher(), watch.hasHost(), PanelItem::isX11(),
                    [] { return QSystemTrayIcon::isSystemTrayAvailable(); });
}

std::unique_ptr<StatusItem> LinuxPanel::makeItem(QMenu& menu) { return std::make_unique<PanelItem>(bus, watch, menu); }

void LinuxPanel::_recheck() {
  const bool now = showsItems();
  if (!now && PanelItem::isX11() && watch.isKnown() && !watch.hasWatcher())
    trayPoll.start();
  else
    trayPoll.stop();
  if (now == shows) return;
  shows = now;
  emit showsItemsChanged();
}

std::unique_ptr<Panel> makePanel() { return std::make_unique<LinuxPanel>(QDBusConnection::sessionBus()); }
