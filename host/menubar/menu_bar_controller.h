#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include "engine/value.h"
#include "host/menubar/fit_width.h"
#include "host/menubar/menu_bar_look.h"
#include "host/menubar/panel_view.h"
#include "host/menubar/status_item.h"
#include "host/metering/data_plan.h"
#include "host/metering/usage.h"

class QAction;
class QMenu;

// The panel item with the live rates and its menu: today's usage, shortcuts into the main window, the
// style choices, launch at login, the update item and Quit. The meter service owns the one
// controller, writes `bits`, `mode`, `style` and `accent` from its preferences and calls `update`
// every tick; the host application installs the callbacks for the window's commands. Main thread only.
class MenuBarController : public QObject {
  Q_OBJECT

 public:
  explicit MenuBarController(std::unique_ptr<Panel> panel = makePanel(), QObject* parent = nullptr);
  ~MenuBarController() override;

  struct Rates {
    double rx = 0;  // bytes per second
    double tx = 0;
  };

  bool bits = false;
  QString mode = QStringLiteral("total");
  MenuBarStyle style = MenuBarStyle::oneLine;
  std::uint32_t accent = 0xFFFF6D00;

  // Asks for a fresh usage sample each time the menu opens; its totals arrive through `showToday`.
  // The menu never waits for it: a database held by another program may take seconds to answer.
  std::function<void()> refreshToday = [] {};
  // A choice made in the menu: "menuBarStyle" (style name), "iconMode" (mode name), "unitBits" (bool).
  std::function<void(const QString& key, const engine::Value& value)> onChange = [](const QString&,
                                                                                    const engine::Value&) {};
  // "Open Tavelin": bring the main window forward.
  std::function<void()> onOpenApp = [] {};
  // A main-window command: "runTest" 0, "page" 2, "settings" 0, and "checkUpdates" 0 from the update
  // item until the host connects that item to its own updater.
  std::function<void(const QString& name, int arg)> onCommand = [](const QString&, int) {};
  // Whether the desktop can show an item may have changed (see `canShowItem`).
  std::function<void()> onPanelChange = [] {};
  // Monotonic seconds, for steadying the width.
  std::function<double()> uptime;

  std::unique_ptr<Panel> panel;
  std::unique_ptr<StatusItem> item;
  std::optional<MenuBarLook> shown;
  QString shownLabel;
  Rates last;
  Usage today;                     // the totals of the last sample, shown in the menu's first lines
  std::optional<PlanStatus> plan;  // the data plan after the last check, shown under them
  FitWidth fit{30, {}, {}};
  QList<QAction*> todayItems;
  QAction* planItem = nullptr;  // "Plan: 7.2 GB of 10 GB", while a plan is on
  QList<QAction*> styleItems;
  QList<QAction*> modeItems;
  QList<QAction*> unitItems;
  QAction* const loginItem;
  QAction* const updateItem;

  void show();
  void hide();
  void update(double rx, double tx);
  // The item is on screen in the desktop's panel.
  bool isVisible() const;
  // The desktop has a panel that would show the item, whether or not the meter shows one now.
  bool canShowItem() const;
  // "Update to <version>…" when a version is waiting, else "Check for Updates…".
  void setUpdate(const std::optional<QString>& version);
  // Keeps the totals of a usage sample and shows them, also in a menu that is open.
  void showToday(const Usage& usage);
  // Keeps the plan's last check and shows it under today's usage; nothing hides the line.
  void showPlan(const std::optional<PlanStatus>& status);
  // A message from the panel item, when the desktop has no notification service; clicking it opens
  // the Data Usage page. False when the panel cannot show one.
  bool showMessage(const QString& title, const QString& text);
  // The item's menu while it is shown.
  QMenu* menu() const { return itemMenu.get(); }

  // What the menu's items do; each reads the item's represented value and ignores one of the wrong kind.
  void menuNeedsUpdate();
  void pickStyle(const QVariant& value);
  void pickMode(const QVariant& value);
  void pickUnit(const QVariant& value);
  void toggleLogin();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MenuBarLook _look(double rx, double tx);
  PanelView _view(const MenuBarLook& look, double rx, double tx) const;
  double _scale() const;
  void _fillToday();
  void _fillPlan();
  void _showItem();
  std::unique_ptr<QMenu> _buildMenu();
  QMenu* _buildStyleMenu(QMenu& parent);

  std::unique_ptr<QMenu> itemMenu;
};
