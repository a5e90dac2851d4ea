/*
 * Draws a fading arc on a ring and turns it with a ticker. Each tick makes a new OrbitPainter from
 * the elapsed time and the current colour, and the widget repaints only if that differs from the
 * one it holds. The ticker runs between the show and hide events.
 */
#include "app/elements/orbit_painter.h"

#include <cmath>
#include <numbers>

#include <QConicalGradient>
#include <QPainter>

#include "app/elements/arc_path.h"
#include "app/elements/ring_geometry.h"

namespace {
constexpr double kPi = std::numbers::pi;
}

double OrbitPainter::length() { return kPi / 2.2; }

void OrbitPainter::paint(QPainter& painter, QSizeF size) const {
  const RingGeometry ring = RingGeometry::of(size);
  // The quarter turn taken off puts value 0 at the top; value 0.25 gives an angle of 0, a quarter
  // turn on.
  const double lead = in.value * 2 * kPi - kPi / 2;
  // Qt's sweep runs counter-clockwise: from the leading end (full colour) back to the trailing end
  // (clear) is one arc length; the rest of the turn blends back so the leading cap stays full.
  QConicalGradient gradient(ring.centre, qtDegrees(lead));
  QColor clear = in.colour;
  clear.setAlpha(0);
  gradient.setColorAt(0, in.colour);
  // (π / 2.2) / 2π = 1 / 4.4, so the colour is fully clear about 0.227 of the way round.
  gradient.setColorAt(length() / (2 * kPi), clear);
  gradient.setColorAt(1, in.colour);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(gradient, ring.w, Qt::SolidLine, Qt::RoundCap));
  painter.drawPath(arcPath(ring.centre, ring.r, lead - length(), length()));
  painter.restore();
}

bool OrbitPainter::shouldRepaint(const OrbitPainter& previous) const {
  return in.colour != previous.in.colour || in.value != previous.in.value;
}

Orbit::Orbit(QColor colour, QWidget* parent)
    : QWidget(parent), painter({std::move(colour), 0}), ticker(this, [this](std::chrono::milliseconds elapsed) {
        // The remainder wraps the time into one turn: 3250 ms leaves 650, and 650 / 2600 = 0.25.
        const double turn = double(elapsed.count() % kTurnMs) / kTurnMs;
        _show(OrbitPainter({painter.inputs().colour, turn}));
      }) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Orbit::setColour(const QColor& colour) { _show(OrbitPainter({colour, painter.inputs().value})); }

void Orbit::_show(OrbitPainter next) {
  // Compared before the move below overwrites the old painter.
  const bool changed = next.shouldRepaint(painter);
  painter = std::move(next);
  if (changed) update();
}

void Orbit::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  painter.paint(canvas, size());
}

void Orbit::showEvent(QShowEvent*) { ticker.start(); }

void Orbit::hideEvent(QHideEvent*) { ticker.stop(); }
