#include "app/elements/ring_painter.h"

#include <algorithm>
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
// The glow is blurred at a lower resolution, where its sigma spans this many pixels: a blur that wide
// loses nothing when it is scaled back up, and its cost no longer grows with the ring.
constexpr double kGlowSigmaPixels = 2;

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

QRectF tickBounds(const RingPainter::Tick& tick) {
  const double reach = tick.width / 2 + 1;  // the round caps, and a pixel of antialiasing
  return QRectF(tick.line.p1(), tick.line.p2()).normalized().adjusted(-reach, -reach, reach, reach);
}

// The stretches of an arc of `sweep` (radians clockwise from the top) that can paint inside `area`.
// A stroked stretch of a circle covers exactly the angles it spans, so outside the angles that `area`
// spans as seen from the centre nothing needs stroking; a pixel's worth is added on each side for
// antialiasing. The round caps of a shortened stretch fall outside the area.
QList<std::pair<double, double>> arcStretches(const RingGeometry& ring, double sweep, const QRectF& area) {
  if (area.contains(ring.centre)) return {{0, sweep}};
  const auto angleOf = [&](QPointF point) {  // clockwise from the top
    const QPointF d = point - ring.centre;
    return std::atan2(d.y(), d.x()) + kPi / 2;
  };
  const double middle = angleOf(area.center());
  double low = 0, high = 0;
  for (const QPointF corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
    const double offset = std::remainder(angleOf(corner) - middle, 2 * kPi);
    low = std::min(low, offset);
    high = std::max(high, offset);
  }
  const double pixel = 1.5 / ring.r;
  const double start = std::fmod(middle + low - pixel + 4 * kPi, 2 * kPi);
  const double end = start + (high - low) + 2 * pixel;
  QList<std::pair<double, double>> stretches;
  for (const double turn : {0.0, -2 * kPi}) {  // the angles may run on past the top
    const double from = std::max(0.0, start + turn), to = std::min(sweep, end + turn);
    if (from < to) stretches.append({from, to});
  }
  return stretches;
}

// The bounds of the ring's centre line between two progresses, widened by `margin`.
QRectF arcBounds(const RingGeometry& ring, double from, double to, double margin) {
  const auto at = [&](double progress) {
    const double angle = progress * 2 * kPi - kPi / 2;
    return ring.centre + QPointF(std::cos(angle), std::sin(angle)) * ring.r;
  };
  QPointF low = at(to), high = low;
  for (double p = from; p < to; p += 1.0 / 360) {  // a point every degree
    const QPointF point = at(p);
    low = QPointF(std::min(low.x(), point.x()), std::min(low.y(), point.y()));
    high = QPointF(std::max(high.x(), point.x()), std::max(high.y(), point.y()));
  }
  return QRectF(low, high).adjusted(-margin, -margin, margin, margin);
}

}  // namespace

void RingPainter::paint(QPainter& painter, QSizeF size) const {
  const QRectF everywhere(QPointF(0, 0), size);
  paintTrack(painter, size);
  paintGlow(painter, size);
  paintArc(painter, size, everywhere);
  paintTicks(painter, size, everywhere);
}

void RingPainter::paintTrack(QPainter& painter, QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(in.track, ring.w));
  painter.drawEllipse(ring.centre, ring.r, ring.r);
  painter.restore();
}

void RingPainter::paintTicks(QPainter& painter, QSizeF size, const QRectF& area) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Tick& tick : ticks(size)) {
    if (!tickBounds(tick).intersects(area)) continue;
    painter.setPen(roundPen(tick.colour, tick.width));
    painter.drawLine(tick.line);
  }
  painter.restore();
}

void RingPainter::paintArc(QPainter& painter, QSizeF size, const QRectF& area) const {
  if (!drawsArc()) return;
  const RingGeometry ring = RingGeometry::of(size);
  const double sweep = in.progress * 2 * kPi;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(roundPen(ringGradient(ring.centre, in.first, in.last), ring.w));
  for (const auto& [from, to] : arcStretches(ring, sweep, area))
    painter.drawPath(arcPath(ring.centre, ring.r, from - kPi / 2, to - from));
  const double head = sweep - kPi / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  const QPointF at = ring.centre + QPointF(std::cos(head), std::sin(head)) * ring.r;
  painter.drawEllipse(at, 0.32 * ring.w, 0.32 * ring.w);
  painter.restore();
}

void RingPainter::paintGlow(QPainter& painter, QSizeF size) const {
  glow(size, painter.device()->devicePixelRatioF()).paint(painter);
}

Blurred RingPainter::glow(QSizeF size, qreal ratio) const {
  if (!drawsArc()) return {};
  const RingGeometry ring = RingGeometry::of(size);
  const QPen pen = roundPen(ringGradient(ring.centre, in.first, in.last), kGlowWidth * ring.w);
  const QPainterPath arc = arcPath(ring.centre, ring.r, -kPi / 2, in.progress * 2 * kPi);
  const double sigma = kGlowSigma * ring.w;
  const double scale = std::min(ratio, kGlowSigmaPixels / sigma);
  return Blurred::of(QRectF(QPointF(0, 0), size), sigma, scale, [&](QPainter& canvas) {
    canvas.setPen(pen);
    canvas.drawPath(arc);
  });
}

bool RingPainter::glowFits(double shownGlow, QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  const double moved = std::abs(glowProgress() - shownGlow) * 2 * kPi * ring.r;
  return moved < kGlowSigma * ring.w / 2;
}

int RingPainter::litTicks() const { return int(std::round(std::clamp(in.fraction, 0.0, 1.0) * kTicks)); }

QList<RingPainter::Tick> RingPainter::ticks(QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  const int lit = litTicks();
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

double RingPainter::glowProgress() const { return drawsArc() ? std::clamp(in.progress, 0.0, 1.0) : 0; }

std::optional<QRectF> RingPainter::progressChange(const RingPainter& previous, QSizeF size) const {
  const Inputs& old = previous.in;
  if (in.first != old.first || in.last != old.last || in.track != old.track || in.tick != old.tick) return std::nullopt;
  QRectF change;
  if (const auto [fewer, more] = std::minmax({litTicks(), previous.litTicks()}); fewer < more) {
    const QList<Tick> all = ticks(size);
    for (int i = fewer; i < more; ++i) change |= tickBounds(all[i]);
  }
  const double from = std::min(glowProgress(), previous.glowProgress());
  const double to = std::max(glowProgress(), previous.glowProgress());
  if (from == to) return change;
  const RingGeometry ring = RingGeometry::of(size);
  return change | arcBounds(ring, from, to, ring.w / 2 + 2);  // the pen and the head dot, and a pixel of antialiasing
}

QRectF RingPainter::glowChange(double shownGlow, QSizeF size) const {
  const double from = std::min(glowProgress(), shownGlow);
  const double to = std::max(glowProgress(), shownGlow);
  if (from == to) return QRectF();
  // Blurring reaches three sigmas beyond the glow's pen.
  const RingGeometry ring = RingGeometry::of(size);
  return arcBounds(ring, from, to, (kGlowWidth / 2 + 3 * kGlowSigma) * ring.w + 2);
}
