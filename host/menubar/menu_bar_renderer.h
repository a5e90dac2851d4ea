#pragma once

#include <cstdint>
#include <utility>

#include <QColor>
#include <QImage>
#include <QString>

#include "host/menubar/menu_bar_look.h"

// Measures and draws the tray meter. Stateless apart from its fonts and its text-width cache, which
// live for the whole process; main thread only.
namespace MenuBarRenderer {

// The tray image for `look`: (⌈scale × width⌉ × scale × 22) pixels, drawn in points scaled by
// `look.scale`. Template styles are drawn in black for `tinted` to colour.
QImage image(const MenuBarLook& look);
// The logical width that `look` needs, before the caller steadies it and stores it in `look.width`.
double width(const MenuBarLook& look);

// Template images follow the tray's text colour (classic and oneLine); colour images keep their own.
bool isTemplate(MenuBarStyle style);
// `templateImage` with every drawn pixel turned to `colour`, keeping its coverage.
QImage tinted(const QImage& templateImage, const QColor& colour);

// What a screen reader says: "Download 5.2 megabits per second, upload 0 kilobits per second".
QString spokenLabel(double rx, double tx, bool bits);

// The (download, upload) arrow colours of the colour style for an accent 0xAARRGGBB.
std::pair<QColor, QColor> colours(std::uint32_t accent, bool dark);

}  // namespace MenuBarRenderer
