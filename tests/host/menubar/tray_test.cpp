#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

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
  EXPECT_TRUE(runUntil([&] { return controller.isVisible() && !controller.item->geometry().isEmpty(); }));
  controller.update(650'000, 1024);
  EXPECT_EQ(controller.shownLabel, "Download 635 kilobytes per second, upload 1.0 kilobytes per second");
  QWidget* icon = trayWidget();
  ASSERT_TRUE(icon) << "the XEmbed icon widget";
  EXPECT_EQ(icon->accessibleName(), controller.shownLabel);
  EXPECT_GE(controller.shown->scale, 1.0);

  controller.hide();
  EXPECT_FALSE(controller.isVisible());
  drainEvents();
  EXPECT_FALSE(trayWidget());
}

}  // namespace
