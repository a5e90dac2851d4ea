#include "app/elements/ring_painter.h"

#include <cmath>
#include <numbers>

#include <QConicalGradient>
#include <QPainter>

#include "app/core/theme/color_scheme.h"
#include "app/elements/arc_path.h"
#include "app/elements/gaussian_blur.h"
#include "app/elements/ring_geometry.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kGlowWidth = 1.6;  // × the stroke width
constexpr double kGlowSigma = 0.8;  // × the stroke width
// The glow is blurred at this share of the device resolution: it is soft anyway, and this keeps it cheap.
constexpr double kGlowScale = 0.5;

// First, last, first at 0, 0.6 and 1 clockwise from the top. Qt's sweep runs counter-clockwise, so the
// stops are mirrored.
QConicalGradient ringGradient(QPointF centre, const QColor& first, const QColor& last) {
  QConicalGradient gradient(centre, 90);
  gradient.setColorAt(0, first);
  gradient.setColorAt(1 - 0.6, last);
  gradient.setColorAt(1, first);
  return gradient;
}

QPen roundPen(const QBrush& brush, double width) { return QPen(brush, width, Qt::SolidLine, Qt::RoundCap); }

}  // namespace

void RingPainter::paint(QPainter& painter, QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(in.track, ring.w));
  painter.drawEllipse(ring.centre, ring.r, ring.r);
  if (drawsArc()) {
    _paintGlow(painter, size);
    _paintArc(painter, size);
  }
  for (const Tick& tick : ticks(size)) {
    painter.setPen(roundPen(tick.colour, tick.width));
    painter.drawLine(tick.line);
  }
  painter.restore();
}

void RingPainter::_paintArc(QPainter& painter, QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  const double sweep = in.progress * 2 * kPi;
  painter.setPen(roundPen(ringGradient(ring.centre, in.first, in.last), ring.w));
  painter.drawPath(arcPath(ring.centre, ring.r, -kPi / 2, sweep));
  const double head = sweep - kPi / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  const QPointF at = ring.centre + QPointF(std::cos(head), std::sin(head)) * ring.r;
  painter.drawEllipse(at, 0.32 * ring.w, 0.32 * ring.w);
  painter.setBrush(Qt::NoBrush);
}

void RingPainter::_paintGlow(QPainter& painter, QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  const QPen pen = roundPen(ringGradient(ring.centre, in.first, in.last), kGlowWidth * ring.w);
  const QPainterPath arc = arcPath(ring.centre, ring.r, -kPi / 2, in.progress * 2 * kPi);
  drawBlurred(painter, QRectF(QPointF(0, 0), size), kGlowSigma * ring.w, kGlowScale, [&](QPainter& canvas) {
    canvas.setPen(pen);
    canvas.drawPath(arc);
  });
}

QList<RingPainter::Tick> RingPainter::ticks(QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  const int lit = int(std::round(std::clamp(in.fraction, 0.0, 1.0) * kTicks));
  const double outer = ring.r - 1.9 * ring.w;
  QList<Tick> result;
  result.reserve(kTicks);
  for (int i = 0; i < kTicks; ++i) {
    const bool major = i % 5 == 0;
    const double angle = i * 2 * kPi / kTicks - kPi / 2;
    const QPointF way(std::cos(angle), std::sin(angle));
    const double inner = outer - (major ? 0.9 : 0.55) * ring.w;
    Tick tick;
    tick.line = QLineF(ring.centre + way * outer, ring.centre + way * inner);
    tick.width = (major ? 0.22 : 0.16) * ring.w;
    tick.lit = i < lit;
    tick.colour = tick.lit ? lerpColor(in.first, in.last, double(i) / kTicks) : in.tick;
    result.append(tick);
  }
  return result;
}

bool RingPainter::shouldRepaint(const RingPainter& previous) const {
  const Inputs& old = previous.in;
  return in.progress != old.progress || in.fraction != old.fraction || in.first != old.first || in.track != old.track;
}
