#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QSizeF>

class QPainter;

// The speed test's ring on a square: a track circle, a gradient arc with a soft glow and a white head
// dot for the progress, and 60 ticks inside it of which the first round(fraction × 60) are lit in
// colours running from the first colour towards the last.
class RingPainter {
 public:
  static constexpr int kTicks = 60;
  // Progress at or below this draws no arc.
  static constexpr double kMinProgress = 0.001;

  struct Inputs {
    double progress = 0;  // the arc's share of the circle, 0..1
    double fraction = 0;  // the lit share of the ticks, 0..1
    QColor first, last;
    QColor track, tick;
  };

  struct Tick {
    QLineF line;
    double width = 0;
    QColor colour;
    bool lit = false;
  };

  explicit RingPainter(Inputs inputs) : in(std::move(inputs)) {}

  const Inputs& inputs() const { return in; }
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const RingPainter& previous) const;

  // The 60 ticks on a square of `size`, clockwise from the top.
  QList<Tick> ticks(QSizeF size) const;
  bool drawsArc() const { return in.progress > kMinProgress; }

 private:
  void _paintArc(QPainter& painter, QSizeF size) const;
  void _paintGlow(QPainter& painter, QSizeF size) const;

  Inputs in;
};
