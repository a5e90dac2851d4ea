#pragma once

#include <QRgb>
#include <QString>

#include "host/menubar/menu_bar_look.h"

// Everything a panel item shows for one reading of the rates. Each kind of item takes what its
// panel draws: a tray that embeds a widget draws the wide image of `look`; a StatusNotifierItem host
// shows the square icon, the text label or the tooltip.
struct PanelView {
  MenuBarLook look;
  QRgb ink = 0xFF000000;  // the panel's text colour, for the styles without colours of their own
  QString spoken;         // "Download 5.2 megabits per second, upload 0 kilobits per second"
  QString label;          // the rates on one line, "↓ 12 MB/s ↑ 1.2 MB/s", padded to a steady width
  QString labelGuide;     // the widest text `label` can take in this unit and direction
  QString toolTip;        // both rates and today's usage, one per line

  bool operator==(const PanelView&) const = default;
};
