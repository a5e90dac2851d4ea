#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include "host/menubar/linux/sni_types.h"
#include "host/menubar/panel_view.h"

class StatusNotifierAdaptor;
class StatusNotifierWatch;

// Tavelin's org.kde.StatusNotifierItem on the session bus: the rates as the Ayatana text label, as
// square icons at the usual panel sizes, and as the tooltip; its menu is the dbusmenu object at
// `menuPath` on the same connection. Registers with the watcher, and again whenever a watcher
// appears. Main thread only.
class StatusNotifierItem : public QObject {
  Q_OBJECT

 public:
  StatusNotifierItem(QDBusConnection bus, StatusNotifierWatch& watch, const QString& menuPath,
                     QObject* parent = nullptr);
  ~StatusNotifierItem() override;

  // Publishes `view`; each change signal is sent only when what it describes changed, and at most
  // once a second.
  void show(const PanelView& view);
  // The watcher accepted the last registration.
  bool isRegistered() const;
  // The service name the item is known by.
  QString serviceName() const;

 signals:
  void registeredChanged();
  // The host's Activate and ContextMenu, at a point on the screen.
  void activateRequested(QPoint at);
  void contextMenuRequested(QPoint at);
  // The host's SecondaryActivate (a middle click).
  void secondaryActivateRequested();

 private:
  friend class StatusNotifierAdaptor;

  // The change signals, as bits of what is still to be sent.
  enum Change : unsigned { iconChange = 1, toolTipChange = 2, labelChange = 4 };

  void _requestName();
  void _register();
  void _setRegistered(bool value);
  void _announce(unsigned changes);
  void _sendPending();

  QDBusConnection bus;
  StatusNotifierWatch& watch;
  QString service;
  QString menuPath;
  StatusNotifierAdaptor* adaptor;
  PanelView view;
  SniPixmaps icon;
  bool nameSettled = false;  // the name was granted, or refused and the unique name stands in
  bool registered = false;
  int attempt = 0;  // numbers the registrations, so that only the latest answer counts
  // Changes go out together, at most once a second: hosts read the item once for signals that come
  // together (Plasma waits 10 ms for more), and one timer wakes the program once at most.
  unsigned pending = 0;
  QElapsedTimer lastSent;
  QTimer pacing;
};
