#pragma once

#include <cstdint>

#include <QString>

#include "host/menubar/menu_bar_style.h"

// Everything that decides the tray image. Two equal looks draw the same image, which lets the
// controller skip redrawing.
struct MenuBarLook {
  MenuBarStyle style = MenuBarStyle::oneLine;
  QString mode = QStringLiteral("total");  // "total", "download" or "upload"
  bool bits = false;
  QString down;  // classic: the whole rate text ("5.2 MB/s"); other styles: its number ("5.2")
  QString up;
  QString downUnit;  // empty for classic
  QString upUnit;
  std::uint32_t accent = 0;  // 0xAARRGGBB, only the low 24 bits are read; 0 unless colour
  double scale = 1;          // magnification for taller trays, at least 1; always 1 for classic
  bool dark = false;         // only for colour: the tray has a dark appearance
  double width = 0;          // logical width in points

  bool operator==(const MenuBarLook&) const = default;
};
