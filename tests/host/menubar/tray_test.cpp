#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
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
  ASSERT_TRUE(trayWidget()) << "the XEmbed icon widget";
  EXPECT_EQ(trayWidget()->accessibleName(), "Download 0 kilobytes per second, upload 0 kilobytes per second");
  controller.update(650'000, 1024);
  EXPECT_EQ(controller.shownLabel, "Download 635 kilobytes per second, upload 1.0 kilobytes per second");
  QWidget* icon = trayWidget();
  EXPECT_EQ(icon->accessibleName(), controller.shownLabel);
  EXPECT_GE(controller.shown->scale, 1.0);
  // The tray gives the icon the image's width at its own height, not a square.
  drainEvents(300);
  EXPECT_GE(controller.item->geometry().width(), controller.shown->width * icon->height() / 22);
  // For a person to look at: the item as the tray shows it.
  const QRect area = controller.item->geometry().adjusted(-40, -4, 40, 4);
  QApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save("tray.png");

  controller.hide();
  EXPECT_FALSE(controller.isVisible());
  drainEvents();
  EXPECT_FALSE(trayWidget());
}

}  // namespace
