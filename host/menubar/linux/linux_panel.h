#pragma once

#include <functional>

#include <QDBusConnection>
#include <QTimer>

#include "host/menubar/linux/status_notifier_watch.h"
#include "host/menubar/status_item.h"

// A Linux desktop's panel: it shows items when a StatusNotifierWatcher has a host, or, in an X11
// session without a watcher, when an XEmbed tray runs.
class LinuxPanel : public Panel {
  Q_OBJECT

 public:
  explicit LinuxPanel(QDBusConnection bus);

  bool showsItems() const override;
  std::unique_ptr<StatusItem> makeItem(QMenu& menu) override;

  // The decision, apart from the session: `xembedTray` is only asked for once the bus has said that
  // no watcher runs (`known`).
  static bool showsItems(bool known, bool hasWatcher, bool hasHost, bool x11, const std::function<bool()>& xembedTray);

 private:
  void _recheck();

  QDBusConnection bus;
  StatusNotifierWatch watch;
  bool shows = false;
  // An XEmbed tray announces itself only to the icons it embeds, so while there is neither a tray
  // nor a watcher the panel looks again now and then.
  QTimer trayPoll;
};
