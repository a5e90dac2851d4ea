/*
 * Animates an arrow through a tinted circle by means of a single number, shownPhase. Switching the
 * active state starts the ticker, _tick turns the elapsed time into a phase and asks for a
 * repaint, and paintEvent draws two copies of the arrow placed by that phase. The copies are
 * composed in an off-screen frame, cut to the circle by a mask, and laid over the circle.
 */
#include "app/elements/bouncing_arrow.h"

#include <cmath>

#include <QPainter>

#include "app/core/app_icons.h"

BouncingArrow::BouncingArrow(QString icon, QColor color, bool active, QWidget* parent)
    : QWidget(parent),
      icon(std::move(icon)),
      color(std::move(color)),
      ticker(this, [this](std::chrono::milliseconds elapsed) { _tick(elapsed); }) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The name means the parameter here; the member still holds false, so passing false returns at
  // once without touching the ticker.
  setActive(active);
}

void BouncingArrow::setActive(bool value) {
  if (value == active) return;
  active = value;
  if (active && FramePacing::reducedMotion()) return;
  // Both directions continue from the phase on screen, so a change in mid-cycle causes no jump.
  settleFrom = shownPhase;
  if (active || shownPhase > 0) ticker.start();
}

void BouncingArrow::_tick(std::chrono::milliseconds elapsed) {
  const double ms = double(elapsed.count());
  if (active) {
    // Elapsed time is taken as a total since the start, not a step: from 0.4, 720 ms add 0.8 and
    // wrap to 0.2.
    shownPhase = std::fmod(settleFrom + ms / kCycleMs, 1.0);
  } else {
    const double t = std::min(1.0, ms / kSettleMs);
    // Falls in a straight line to exactly 0: from 0.6, after 50 of the 200 ms, the phase is 0.45.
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
  // At phase 1 this copy stands at offset 0 and full opacity, just where the leading one is at
  // phase 0, so the cycle repeats without a seam. At 0.75 downwards it is at -4.5 px while the
  // leading copy is at 13.5 px and half faded.
  return {way * kTravel * (phase - 1), phase < 0.5 ? phase / 0.5 : 1.0};
}

// The frames cost a few small image copies: the tinted circle and its mask are made once per colour
// and pixel ratio, and the two copies of the arrow are clipped to the circle by the mask.
void BouncingArrow::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  _prepareCircle(ratio);
  frame.fill(Qt::transparent);
  {
    QPainter canvas(&frame);
    const bool down = icon != QLatin1String("arrow-up");
    const QPointF arrow((kCircle - kArrowSize) / 2.0, (kCircle - kArrowSize) / 2.0);
    const QPixmap& drawn = _arrowPixmap();
    for (const Copy copy : {leading(shownPhase, down), entering(shownPhase, down)}) {
      if (copy.opacity <= 0) continue;
      canvas.setOpacity(copy.opacity);
      canvas.drawPixmap(arrow + QPointF(0, copy.offset), drawn);
    }
    // The mask must be applied at full opacity, or the last copy's opacity would fade the whole
    // frame.
    canvas.setOpacity(1);
    canvas.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    canvas.drawImage(QPointF(), circleMask);
  }
  QPainter painter(this);
  const QPointF corner((width() - kCircle) / 2.0, (height() - kCircle) / 2.0);
  painter.drawImage(corner, circle);
  painter.drawImage(corner, frame);
}

void BouncingArrow::_prepareCircle(qreal ratio) {
  if (!circle.isNull() && circleColor == color && circle.devicePixelRatio() == ratio) return;
  circleColor = color;
  const QSize pixels = QSizeF(kCircle * ratio, kCircle * ratio).toSize();
  auto disc = [&](const QColor& fill) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, kCircle, kCircle));
    return image;
  };
  QColor tint = color;
  tint.setAlphaF(float(color.alphaF() * kCircleOpacity));
  circle = disc(tint);
  // The mask is opaque, unlike the visible circle, because its alpha scales the arrows: it should
  // clip them, not dim them.
  circleMask = disc(Qt::black);
  frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(ratio);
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
