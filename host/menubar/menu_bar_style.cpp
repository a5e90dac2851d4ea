/*
 * Converts the styles and modes to and from their text names by scanning one table per enum, so
 * both directions agree.
 */
#include "host/menubar/menu_bar_style.h"

#include <array>
#include <utility>

namespace {

// The host stores these names, so renaming one makes a saved choice unreadable.
constexpr std::array<std::pair<MenuBarStyle, const char*>, 3> styleNames{{
    {MenuBarStyle::classic, "classic"},
    {MenuBarStyle::oneLine, "oneLine"},
    {MenuBarStyle::colour, "colour"},
}};

// The drawing code compares a look's mode with these words as literals, so a spelling changed here
// must change there too.
constexpr std::array<std::pair<IconMode, const char*>, 3> modeNames{{
    {IconMode::total, "total"},
    {IconMode::download, "download"},
    {IconMode::upload, "upload"},
}};

template <typename Enum, std::size_t N>
QString nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
  // An enumerator without a row in its table yields a null string, not an error.
  for (const auto& [candidate, name] : names)
    if (candidate == value) return QString::fromLatin1(name);
  return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, const char*>, N>& names, const QString& raw) {
  for (const auto& [value, name] : names)
    if (raw == QLatin1String(name)) return value;
  return std::nullopt;
}

}  // namespace

QString rawValue(MenuBarStyle style) { return nameOf(styleNames, style); }
std::optional<MenuBarStyle> menuBarStyleFrom(const QString& raw) { return valueOf(styleNames, raw); }
QString rawValue(IconMode mode) { return nameOf(modeNames, mode); }
std::optional<IconMode> iconModeFrom(const QString& raw) { return valueOf(modeNames, raw); }
