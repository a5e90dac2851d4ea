#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

// The vertical axis of a usage bar chart: gridlines at 1, 2, 2.5 or 5 times a power of ten of one
// binary unit, a top that is a whole number of steps, and at most one outlier bar cut off at the top so
// that it does not squash the others.
struct ChartScale {
  static constexpr std::array<const char*, 5> unitNames{"B", "KB", "MB", "GB", "TB"};

  double top = 0;   // bytes; a whole number of steps
  double step = 1;  // bytes between gridlines; at least 1
  double unit = 1;  // bytes of the unit the labels are written in: 1, 1,024, ... 1,024^4
  std::optional<std::size_t> clipped = std::nullopt;  // the position, among the values given, of the bar drawn cut off

  // The gridline values 0, step, 2 x step, ... up to and including top.
  std::vector<double> ticks() const;
  // "0", "0.25 KB", "1 MB", "2.5 GB": a gridline value in this scale's unit.
  QString tickLabel(double value) const;

  bool operator==(const ChartScale&) const = default;
};

// The axis for bars of these byte amounts; values of 0 or less do not count. `lines` is the number of
// steps the chart aims at.
ChartScale chartScale(const std::vector<std::int64_t>& values, int lines = 3);

// A round step near `target` bytes, and the unit in bytes its labels are written in.
std::pair<double, double> niceByteStep(double target);

// The index of a unit in `ChartScale::unitNames`.
int _unitIndex(double unit);
