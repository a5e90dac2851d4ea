/*
 * Draws a three-quarter arc whose angle comes from a looping animation; each step only asks for a
 * repaint. Showing the widget starts the loop and hiding it stops the loop, so a hidden spinner
 * requests no frames.
 */
#include "app/elements/spinner.h"

#include <QPainter>

#include "app/core/frame_pacing.h"
#include "app/core/theme/theme.h"
#include "app/elements/accessible_role.h"

Spinner::Spinner(int size, const QString& name, QWidget* parent) : QWidget(parent), side(size) {
  setFixedSize(size, size);
  setAccessibleName(name);
  setAccessibleDescription(tr("Busy"));
  setAccessibleRole(this, QAccessible::ProgressBar);
  turn.setStartValue(0.0);
  turn.setEndValue(360.0);
  turn.setDuration(kTurnMs);
  turn.setLoopCount(-1);
  connect(&turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent*) {
  if (!FramePacing::reducedMotion()) turn.start();
}

void Spinner::hideEvent(QHideEvent*) { turn.stop(); }

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  // A stopped animation can hold any earlier angle, so a still spinner is drawn at 0.
  painter.rotate(turn.state() == QAbstractAnimation::Running ? turn.currentValue().toDouble() : 0.0);
  QPen pen(Brand::of(this).accentText, kStroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Half the stroke lies outside the path: side 20 gives radius 8.75.
  const double r = (side - kStroke) / 2.0;
  painter.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 0, 270 * 16);
}
