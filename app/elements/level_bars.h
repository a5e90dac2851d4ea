#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

// A signal-strength meter: 30 fully rounded bars rising from left to right, the first
// round(fraction × 30) of them lit in a blend from the start colour to the end colour.
class LevelBars {
 public:
  static constexpr int kCount = 30;
  static constexpr double kGap = 4;
  // The card keeps this much of the canvas width free beside the bars.
  static constexpr double kReservedWidth = 116;

  struct Inputs {
    double fraction = 0;  // 0..1
    QColor start, end, unlit;
  };

  struct Bar {
    QRectF rect;
    QColor colour;
    bool lit = false;
  };

  explicit LevelBars(Inputs inputs) : in(std::move(inputs)) {}

  const Inputs& inputs() const { return in; }
  void paint(QPainter& painter, QSizeF size) const;

  int litCount() const;
  QList<Bar> bars(QSizeF size) const;

 private:
  Inputs in;
};
