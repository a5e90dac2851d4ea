#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "host/menubar/panel_view.h"

class QMenu;

// One item in the desktop's panel: the rates and the menu, in whatever form the desktop takes them.
// Made for one menu, which it shows on a click and which outlives it. Main thread only.
class StatusItem : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Shows `view`; draws and announces only what differs from the last view.
  virtual void show(const PanelView& view) = 0;
  // The panel draws the item now.
  virtual bool isVisible() const = 0;
  // The height the panel gives the item in logical pixels, or 0 when it does not say; the wide
  // image is drawn to fill it.
  virtual int height() const = 0;
  // A short message from the item, where the panel can show one; false where it cannot.
  virtual bool showMessage(const QString& title, const QString& text) = 0;

 signals:
  // The user asked for the main window (a secondary click, or a primary one where no menu can open).
  void openWindowRequested();
  // The message from `showMessage` was clicked.
  void messageClicked();
  // `height` or `isVisible` may have changed.
  void heightChanged();
  void visibilityChanged();
};

// The desktop's panel: whether it shows items at all, and the item for a menu. Main thread only.
class Panel : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Some panel would draw an item now (whether or not one exists).
  virtual bool showsItems() const = 0;
  virtual std::unique_ptr<StatusItem> makeItem(QMenu& menu) = 0;

 signals:
  void showsItemsChanged();
};

// The platform's panel. On Linux: a StatusNotifierItem wherever a watcher runs on the session bus,
// the XEmbed tray icon in an X11 session without one, switching as watchers come and go.
std::unique_ptr<Panel> makePanel();
