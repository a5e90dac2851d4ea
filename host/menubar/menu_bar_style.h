#pragma once

#include <optional>

#include <QString>

// The three layouts of the tray meter. The host stores the name ("classic", "oneLine", "colour").
enum class MenuBarStyle { classic, oneLine, colour };

// Which directions the tray meter shows. The controller and the look carry the name ("total",
// "download", "upload"), as the preferences and the App's channel do.
enum class IconMode { total, download, upload };

QString rawValue(MenuBarStyle style);
// The style named by `raw`, or none for any other text (the names are case-sensitive).
std::optional<MenuBarStyle> menuBarStyleFrom(const QString& raw);

QString rawValue(IconMode mode);
std::optional<IconMode> iconModeFrom(const QString& raw);
