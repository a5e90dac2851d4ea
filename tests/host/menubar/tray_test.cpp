#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include "host/menubar/linux/panel_item.h"
#include "host/menubar/menu_bar_controller.h"
#include "tests/support/event_loop.h"

// Runs under with_tray: a real X server whose tray (trayer) embeds the item.
namespace {

QWidget* trayWidget() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("QSystemTrayIconSys")) return widget;
  return nullptr;
}

TEST(MenuBarTray, ShowsInTheTrayWithItsSpokenLabelAndLeavesOnHide) {
  ASSERT_TRUE(runUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000)) << "no tray came up";
  MenuBarController controller;
  EXPECT_FALSE(controller.isVisible());
  controller.show();
  EXPECT_TRUE(runUntil([&] { return controller.isVisible() && controller.item->height() > 0; }));
  // An X11 session whose bus has no StatusNotifierWatcher: the XEmbed icon, and the desktop shows it.
  EXPECT_EQ(static_cast<PanelItem&>(*controller.item).form(), PanelItem::Form::trayIcon);
  EXPECT_TRUE(controller.canShowItem());
  // The tray embeds the icon's widget and gives it the tray's height (less a small border) in its own
  // time; the item names the widget once it shows and follows the height at once.
  const int traySetting = qEnvironmentVariableIsSet("TRAY_HEIGHT") ? qEnvironmentVariableIntValue("TRAY_HEIGHT") : 22;
  ASSERT_TRUE(runUntil(
      [&] { return trayWidget() && trayWidget()->isVisible() && controller.item->height() > traySetting * 3 / 4; },
      10000))
      << "the XEmbed icon widget, " << controller.item->height() << " high in a tray of " << traySetting;
  QWidget* icon = trayWidget();
  EXPECT_EQ(icon->accessibleName(), "Download 0 kilobytes per second, upload 0 kilobytes per second");
  controller.update(650'000, 1024);
  EXPECT_EQ(icon->accessibleName(), "Download 635 kilobytes per second, upload 1.0 kilobytes per second");

  // The image follows the tray's height, 22 points being scale 1, and the tray gives the icon the
  // image's width at that height rather than a square.
  const int trayHeight = controller.item->height();
  EXPECT_DOUBLE_EQ(controller.shown->scale, std::max(1.0, trayHeight / 22.0));
  if (qEnvironmentVariableIntValue("TRAY_HEIGHT") >= 44) {
    EXPECT_GT(controller.shown->scale, 1.5);
  }
  // The tray takes the widget's new width when it gets round to it.
  EXPECT_TRUE(runUntil([&] { return trayWidget()->width() >= controller.shown->width * trayHeight / 22; }, 10000))
      << trayWidget()->width() << " < " << controller.shown->width * trayHeight / 22;

  // For a person to look at: the item as the tray shows it.
  const QRect area = QRect(trayWidget()->mapToGlobal(QPoint(0, 0)), trayWidget()->size()).adjusted(-40, -4, 40, 4);
  QApplication::primaryScreen()
      ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .save(QStringLiteral("tray-%1.png").arg(trayHeight));

  controller.hide();
  EXPECT_FALSE(controller.isVisible());
  drainEvents();
  EXPECT_FALSE(trayWidget());
}

}  // namespace
