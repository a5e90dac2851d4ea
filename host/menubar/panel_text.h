#pragma once

#include <QString>

#include "host/metering/usage.h"

// The panel item's texts: the one-line label that panels with text show beside the icon, its guide,
// and the tooltip. Rates are in bytes per second and written as the tray writes them.
namespace PanelText {

// The rates of `mode` ("total", "download" or "upload") on one line: "↓ 12 MB/s ↑ 1.2 MB/s". Each
// number is padded with figure and punctuation spaces to the width of three digits and a point, so
// that the label keeps its width as the digits change.
QString label(double rx, double tx, bool bits, const QString& mode);
// The widest label of this unit and mode, for panels that reserve the label's room in advance.
QString guide(bool bits, const QString& mode);
// "Download: 12 MB/s", "Upload: 1.2 MB/s" and "Today: 3.4 GB", one per line.
QString toolTip(double rx, double tx, bool bits, const Usage& today);

}  // namespace PanelText
