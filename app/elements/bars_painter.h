#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QStringList>

#include "app/elements/usage_bar_chart.h"

class QPainter;

// Draws one frame of the usage bar chart: gridlines with their tick labels, the bars with the cut-off
// outlier's strokes and the values above the outlier and the busiest bar, the labels under the bars,
// and the dashed average line with its pill.
struct BarsPainter {
  static constexpr double kEmptyHeight = 3;
  static constexpr double kMinHeight = 3;
  static constexpr double kSegmentGap = 2;
  static constexpr double kMaxRadius = 6;
  static constexpr double kDimmed = 0.35;

  BarGeometry geometry;
  ChartScale scale;
  double top = 0;               // the axis top drawn in this frame
  std::vector<BarPair> values;  // the bars as drawn in this frame
  std::vector<double> totals;   // the bars' full totals in bytes
  QStringList labels;           // under the bars; empty strings for none
  std::optional<int> selected;
  std::optional<int> busiest;
  double average = 0;
  double planPerDay = 0;  // the data plan's daily share, drawn as a line when inside the axis
  QColor low, high, text, muted, grid, pill;
  QFont axisFont, axisBoldFont, valueFont;
  double width = 0;  // of the whole chart

  void paint(QPainter& painter) const;

  // The full height of bar j in this frame; 0 for an empty bar.
  double barHeight(int bar) const;
  bool isCutOff(int bar) const;
  // Whether the dashed average line is drawn: two bars or more and an average inside the axis.
  bool showsAverage() const;

 private:
  void _paintGrid(QPainter& painter) const;
  void _paintBar(QPainter& painter, int bar) const;
  void _paintValue(QPainter& painter, int bar, double barTop) const;
  void _paintAverage(QPainter& painter) const;
  void _paintPlan(QPainter& painter) const;
  void _paintLineLabel(QPainter& painter, double y, const QString& label, const QColor& colour, bool right) const;
};

// Text colour at the given opacity.
QColor withOpacity(QColor colour, double opacity);
// An amount as formatBytes writes it, with no-break spaces so that it never breaks across lines.
QString unbrokenBytes(double bytes);
