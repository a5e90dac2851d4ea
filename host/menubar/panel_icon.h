#pragma once

#include <array>

#include <QImage>
#include <QRgb>

#include "host/menubar/menu_bar_look.h"

// The square icon of a panel that shows no text label: the rates of `look` drawn compactly enough to
// read at 22 px, in the style's colours (`ink` for the styles without colours of their own).
namespace PanelIcon {

// The sizes a StatusNotifierItem publishes, in pixels.
inline constexpr std::array<int, 6> sizes{16, 22, 24, 32, 48, 64};

// A `pixels` × `pixels` image in QImage::Format_ARGB32 (not premultiplied).
QImage image(const MenuBarLook& look, QRgb ink, int pixels);

// Fits `look` and `ink`, taken from the application palette, to a panel of unknown colour. Where the
// palette follows the desktop's panel (KDE Plasma hands its colour scheme to Qt) they stay; elsewhere
// the palette is Qt's own, and the panels that draw icons without text (waybar, swaybar, Budgie, GNOME's
// top bar beside its label) are nearly all dark, so the icon is drawn for a dark panel: white ink, and
// the colour style's dark variant. The halo keeps either readable on the other kind of panel.
void fitToPanel(MenuBarLook& look, QRgb& ink, bool paletteFollowsPanel);
// Whether this session's palette follows its panel.
bool paletteFollowsPanel();

}  // namespace PanelIcon
