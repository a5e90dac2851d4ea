#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "engine/value.h"

// One thing to share: a text, or a file.
struct ShareItem {
  QString text;
  QString filePath;
};

namespace Share {

// Shows the share picker for `items` next to `anchor` ([left, top, width, height] in the window's
// content, top-left origin; anything but four numbers means the middle of the window). The picker is
// attached to the active window, or else the main window; with neither, nothing is shown and the
// answer is false.
bool share(const std::vector<ShareItem>& items, const engine::Value& anchor);

// A file name made from outside text that always stays a plain name inside its folder: path
// separators and control characters become "-", dots and white space are trimmed from both ends, and
// an empty result is "Tavelin".
QString safeFileName(const std::optional<QString>& name);

// The user's own folder for shared pictures: "Tavelin/share" in the session's runtime folder, or
// "share" in the application's cache folder when the session has none.
QString folder();

// Writes `png` as the only file of the share folder, readable by the user alone, atomically, under
// safeFileName(name) + ".png". Returns the file's path, or nothing after logging
// "Share image failed: " and the reason.
std::optional<QString> writeSharedImage(const QByteArray& png, const std::optional<QString>& name);

}  // namespace Share
