#include "app/elements/bouncing_arrow.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "app/core/app_icons.h"

BouncingArrow::BouncingArrow(QString icon, QColor color, bool active, QWidget* parent)
    : QWidget(parent),
      icon(std::move(icon)),
      color(std::move(color)),
      ticker(this, [this](std::chrono::milliseconds elapsed) { _tick(elapsed); }) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setActive(active);
}

void BouncingArrow::setActive(bool value) {
  if (value == active) return;
  active = value;
  if (active && FramePacing::reducedMotion()) return;
  settleFrom = shownPhase;
  if (active || shownPhase > 0) ticker.start();
}

void BouncingArrow::_tick(std::chrono::milliseconds elapsed) {
  const double ms = double(elapsed.count());
  if (active) {
    shownPhase = std::fmod(settleFrom + ms / kCycleMs, 1.0);
  } else {
    const double t = std::min(1.0, ms / kSettleMs);
    shownPhase = settleFrom * (1 - t);
    if (t >= 1) ticker.stop();
  }
  update();
}

BouncingArrow::Copy BouncingArrow::leading(double phase, bool down) {
  const double way = down ? 1 : -1;
  return {way * kTravel * phase, phase < 0.5 ? 1.0 : 1.0 - (phase - 0.5) / 0.5};
}

BouncingArrow::Copy BouncingArrow::entering(double phase, bool down) {
  const double way = down ? 1 : -1;
  return {way * kTravel * (phase - 1), phase < 0.5 ? phase / 0.5 : 1.0};
}

void BouncingArrow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle((width() - kCircle) / 2.0, (height() - kCircle) / 2.0, kCircle, kCircle);
  QColor fill = color;
  fill.setAlphaF(float(color.alphaF() * kCircleOpacity));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(circle);

  QPainterPath clip;
  clip.addEllipse(circle);
  painter.setClipPath(clip);
  const bool down = icon != QLatin1String("arrow-up");
  const QRectF arrow(circle.center().x() - kArrowSize / 2.0, circle.center().y() - kArrowSize / 2.0, kArrowSize,
                     kArrowSize);
  const QPixmap& drawn = _arrowPixmap();
  for (const Copy copy : {leading(shownPhase, down), entering(shownPhase, down)}) {
    if (copy.opacity <= 0) continue;
    painter.setOpacity(copy.opacity);
    painter.drawPixmap(arrow.translated(0, copy.offset).topLeft(), drawn);
  }
}

// The arrow is drawn about 30 times a second while it moves; its image is made once per colour.
const QPixmap& BouncingArrow::_arrowPixmap() {
  const qreal ratio = devicePixelRatioF();
  if (arrowPixmap.isNull() || arrowColor != color || arrowPixmap.devicePixelRatio() != ratio) {
    arrowPixmap = AppIcons::pixmap(icon, kArrowSize, color, AppIcons::kDefaultStroke, ratio);
    arrowColor = color;
  }
  return arrowPixmap;
}
