/*
 * Parses a style name, falling back to oneLine when none matches.
 */
#include "host/menubar/tray_menu_bar.h"

void TrayMenuBar::setStyle(const QString& style) {
  controller.style = menuBarStyleFrom(style).value_or(MenuBarStyle::oneLine);
}
