#pragma once

#include <optional>

#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include "app/elements/gaussian_blur.h"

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
  // The layers of paint(), bottom to top, for a caller that keeps the costly ones as images: the
  // track, the blurred glow under the arc, the arc with its head, and the ticks (which the arc never
  // reaches).
  void paintTrack(QPainter& painter, QSizeF size) const;
  void paintGlow(QPainter& painter, QSizeF size) const;
  // The glow as a blurred image for a device of pixel ratio `ratio`; empty without an arc.
  Blurred glow(QSizeF size, qreal ratio) const;
  // The arc and the ticks as far as they reach into `area`, which a caller redrawing part of the ring
  // clips to.
  void paintArc(QPainter& painter, QSizeF size, const QRectF& area) const;
  void paintTicks(QPainter& painter, QSizeF size, const QRectF& area) const;
  // Whether a glow drawn for `shownGlow` still passes for this ring's: the arc has grown or
  // shrunk by less than half the glow's blur, which a moving arc's soft halo does not show.
  bool glowFits(double shownGlow, QSizeF size) const;
  // Where a ring that differs from `previous` only in its progress and its lit ticks looks different:
  // around the arc between the two progresses, with its head, and around the ticks lit or put out;
  // nothing when its colours differ.
  std::optional<QRectF> progressChange(const RingPainter& previous, QSizeF size) const;
  // Where this ring's glow differs from one drawn for `glowProgress` (0 for none).
  QRectF glowChange(double glowProgress, QSizeF size) const;
  // The progress the glow stands for: 0 when no arc is drawn.
  double glowProgress() const;
  int litTicks() const;

  // The 60 ticks on a square of `size`, clockwise from the top.
  QList<Tick> ticks(QSizeF size) const;
  bool drawsArc() const { return in.progress > kMinProgress; }

 private:
  Inputs in;
};
