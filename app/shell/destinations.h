#pragma once

#include <array>

#include <QString>

// One of the shell's screens as the navigation shows it.
struct Destination {
  QString label;  // the bottom bar and the rail
  QString title;  // the sidebar, tooltips and the screen's placeholder
  QString icon;
};

inline constexpr int kDestinationCount = 5;
inline constexpr int kSpeedTestIndex = 1;
inline constexpr int kUsageIndex = 2;
inline constexpr int kHistoryIndex = 3;
inline constexpr int kSettingsIndex = 4;

// In their fixed order: the index is what commands, shortcuts and badges use.
inline const std::array<Destination, kDestinationCount>& destinations() {
  static const std::array<Destination, kDestinationCount> all{{
      {"Live", "Live Meter", "pulse-square"},
      {"Test", "Speed Test", "gauge"},
      {"Usage", "Data Usage", "pie-chart"},
      {"History", "History", "clock"},
      {"Settings", "Settings", "gear"},
  }};
  return all;
}

// The keys that select a destination, as tooltips show them ("Ctrl+1" for the first).
inline QString destinationShortcut(int index) { return QStringLiteral("Ctrl+%1").arg(index + 1); }
