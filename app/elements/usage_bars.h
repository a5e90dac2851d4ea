#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

// A compact row of usage bars for a share card: each bar a low segment at the bottom and a high segment
// on top, no axis and no labels. One outlier is cut off as on the usage chart, and an optional dashed
// line marks the average.
class UsageBars {
 public:
  struct Pair {
    std::int64_t low = 0;   // bytes, ≥ 0
    std::int64_t high = 0;  // bytes, ≥ 0
  };

  struct Inputs {
    std::vector<Pair> bars;
    QColor lowColour, highColour, emptyColour;
    std::optional<double> average;  // bytes; the card passes it only for two bars or more
  };

  // Where one bar is drawn: its rounded rectangle, how much of it from the bottom is the low segment,
  // whether it is an empty pill and whether it is the outlier drawn cut off.
  struct Shape {
    QRectF rect;
    double lowHeight = 0;
    bool empty = false;
    bool cutOff = false;
  };

  static constexpr double kEmptyHeight = 4;
  static constexpr double kMaxRadius = 4;
  static constexpr QRgb kStrokeColour = 0xFF0B0A0C;

  explicit UsageBars(Inputs inputs) : in(std::move(inputs)) {}

  const Inputs& inputs() const { return in; }
  void paint(QPainter& painter, QSizeF size) const;

  QList<Shape> shapes(QSizeF size) const;
  // The y of the dashed average line, or none when it is not drawn.
  std::optional<double> averageY(QSizeF size) const;
  // The bytes the full height stands for: the largest total, or the scale's top when an outlier is cut.
  double fullValue() const;

 private:
  Inputs in;
};
