/*
 * Splits a ring between two values and strokes the parts over a full track. paint() draws the
 * track first, then the list that arcs() works out afresh from the inputs; shouldRepaint() tells
 * whether a new set of inputs calls for drawing again.
 */
#include "app/elements/donut_painter.h"

#include <algorithm>
#include <numbers>

#include <QPainter>

#include "app/elements/arc_path.h"

namespace {
constexpr double kPi = std::numbers::pi;
}

QList<DonutPainter::Arc> DonutPainter::arcs() const {
  const double total = in.a + in.b;
  // Guards the divisions below; with both values at zero only the track is drawn.
  if (total <= 0) return {};
  const double sweep = in.t * 2 * kPi;
  const double a = sweep * in.a / total;
  const double b = sweep * in.b / total;
  QList<Arc> result;
  if (a > 0) result.append({-kPi / 2, std::max(kMinSweep, b > 0 ? a - kGap : a), in.colourA});
  // Starts at a's full sweep, before its gap is taken off. With a = 3, b = 1, t = 1, a sweeps 4.71
  // - 0.18 = 4.53 and b starts at π, on the left.
  if (b > 0) result.append({a - kPi / 2, std::max(kMinSweep, a > 0 ? b - kGap : b), in.colourB});
  return result;
}

void DonutPainter::paint(QPainter& painter, QSizeF size) const {
  const double side = std::min(size.width(), size.height());
  const QPointF centre(size.width() / 2, size.height() / 2);
  // A stroke straddles its path, so half its width is taken off to stay inside the size.
  const double radius = side / 2 - kStroke / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(in.track, kStroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawEllipse(centre, radius, radius);
  for (const Arc& arc : arcs()) {
    painter.setPen(QPen(arc.colour, kStroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(arcPath(centre, radius, arc.start, arc.sweep));
  }
  painter.restore();
}

bool DonutPainter::shouldRepaint(const DonutPainter& previous) const {
  const Inputs& old = previous.in;
  return in.t != old.t || in.a != old.a || in.b != old.b || in.colourA != old.colourA;
}
