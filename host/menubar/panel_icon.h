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

}  // namespace PanelIcon
