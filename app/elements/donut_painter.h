#pragma once

#include <QColor>
#include <QList>
#include <QSizeF>

class QPainter;

// A ring of two parts on a track: a's share from the top clockwise, then b's, together covering
// t of the full circle, with a small gap between the two parts for their round caps.
class DonutPainter {
 public:
  static constexpr double kStroke = 14;
  static constexpr double kGap = 0.18;       // radians taken from each part when both show
  static constexpr double kMinSweep = 0.01;  // a part never shrinks below this

  struct Inputs {
    double a = 0;  // ≥ 0
    double b = 0;  // ≥ 0
    double t = 1;  // the share of the full circle drawn, 0..1
    QColor colourA, colourB, track;
  };

  // One coloured part: where it starts and how far it sweeps, in radians clockwise from the right.
  struct Arc {
    double start = 0;
    double sweep = 0;
    QColor colour;
  };

  explicit DonutPainter(Inputs inputs) : in(std::move(inputs)) {}

  const Inputs& inputs() const { return in; }
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const DonutPainter& previous) const;

  // The parts drawn over the track, a's first.
  QList<Arc> arcs() const;

 private:
  Inputs in;
};
