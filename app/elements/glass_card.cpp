/*
 * Paints a rounded card from a cached image, casts its shadow through a separate widget and runs a
 * ripple when it is tapped. The setters store a value and ask for a repaint; _surface() then
 * compares the resulting look with the cached one and redraws only on a difference. The shadow is
 * not part of that image, so _updateShadow() must run whenever the gradient or the theme changes.
 * A press starts the ripple, and the release calls the action.
 */
#include "app/elements/glass_card.h"

#include <cmath>

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/theme/theme.h"
#include "app/elements/card_shadow.h"
#include "app/elements/strip_painting.h"

GlassCard::GlassCard(QWidget* content, QMargins padding, double radius, QWidget* parent)
    : QWidget(parent), body(content), cornerRadius(radius), shadow(new CardShadow(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  if (content) layout->addWidget(content);
  ripple.setStartValue(0.0);
  ripple.setEndValue(1.0);
  ripple.setDuration(kRippleMs);
  // The tick only asks for a repaint; paintEvent() reads the ripple's current value itself.
  connect(&ripple, &QVariantAnimation::valueChanged, this, [this] { update(); });
  _updateShadow();
}

void GlassCard::setGradient(std::optional<QLinearGradient> value) {
  gradient = std::move(value);
  _updateShadow();
  update();
}

void GlassCard::setBorderColor(std::optional<QColor> value) {
  borderColor = std::move(value);
  update();
}

void GlassCard::setTint(std::optional<QColor> value) {
  if (value == tintColor) return;
  tintColor = std::move(value);
  update();
}

void GlassCard::setOnTap(std::function<void()> action) {
  // An empty function turns the card back into a plain one, with the arrow cursor and the default
  // mouse handling.
  onTap = std::move(action);
  setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QColor GlassCard::shadowColor() const {
  const Theme& theme = Theme::of(this);
  // A gradient decides the shadow in both themes; brightness counts only without one.
  if (gradient) {
    QColor c = theme.brand.accent;
    c.setAlphaF(float(kGradientShadowOpacity));
    return c;
  }
  if (theme.brightness == Brightness::light) return QColor(0, 0, 0, int(std::lround(255 * kLightShadowOpacity)));
  return Qt::transparent;
}

double GlassCard::shadowBlur() const { return gradient ? kGradientShadowBlur : kLightShadowBlur; }

void GlassCard::_updateShadow() {
  // The pointer clears itself if the shadow is destroyed before the card.
  if (shadow) shadow->setLook(shadowColor(), shadowBlur(), kShadowOffsetY, cornerRadius);
}

void GlassCard::changeEvent(QEvent* event) {
  // applyTheme changes the palette, which is the sign that the theme changed.
  if (event->type() == QEvent::PaletteChange) _updateShadow();
  QWidget::changeEvent(event);
}

void GlassCard::showEvent(QShowEvent* event) {
  _updateShadow();
  QWidget::showEvent(event);
}

QPainterPath GlassCard::_shape() const {
  // A stroke straddles its outline, so the shape is inset by half the border to keep the edge
  // inside the widget: 0.75 for a custom border, nothing with a gradient.
  const double border = gradient ? 0 : (borderColor ? kCustomBorderWidth : kBorderWidth);
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  QPainterPath shape;
  shape.addRoundedRect(box, cornerRadius, cornerRadius);
  return shape;
}

// Animated content repaints the card beneath it on every frame, so the card is drawn once per look
// and size into an image that those frames only copy.
const QPixmap& GlassCard::_surface() {
  const Theme& theme = Theme::of(this);
  // Theme colours are resolved before the comparison, so a theme change makes the look differ and
  // needs no separate invalidation of the image.
  const SurfaceLook look{size(),
                         devicePixelRatioF(),
                         theme.brightness == Brightness::dark ? theme.brand.glass : QColor(Qt::white),
                         borderColor.value_or(theme.brand.glassBorder),
                         tintColor,
                         gradient};
  if (surface.isNull() || !(look == surfaceLook)) {
    surfaceLook = look;
    // Sized in device pixels to stay sharp: a 300 × 200 card at a ratio of 1.5 gets 450 × 300.
    // Setting the ratio afterwards lets the painting below use logical coordinates.
    surface = QPixmap((QSizeF(size()) * look.pixelRatio).toSize());
    surface.setDevicePixelRatio(look.pixelRatio);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = _shape();
    if (gradient) {
      // Works on a copy, so the stored gradient keeps the coordinate mode it was given.
      QLinearGradient fill = *gradient;
      fill.setCoordinateMode(QGradient::ObjectMode);
      painter.fillPath(shape, fill);
    } else {
      painter.fillPath(shape, look.fill);
      if (look.tint) painter.fillPath(shape, *look.tint);
      painter.strokePath(shape, QPen(look.border, borderColor ? kCustomBorderWidth : kBorderWidth));
    }
  }
  return surface;
}

void GlassCard::paintEvent(QPaintEvent* event) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  const QPixmap& surface = _surface();
  drawInStrips(painter, event->rect(), [&] { painter.drawPixmap(0, 0, surface); });
  if (ripple.state() == QAbstractAnimation::Running) {
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = ripple.currentValue().toDouble();
    // No point of the card is farther from the press than the diagonal, so the ripple covers the
    // whole card wherever it starts.
    const double reach = std::hypot(width(), height());
    QColor ink = theme.colorScheme.onSurface;
    // The ink fades as the circle grows: halfway, its opacity is 0.06 and its radius half the
    // diagonal.
    ink.setAlphaF(float(0.12 * (1 - t)));
    painter.setClipPath(_shape());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(rippleCentre, reach * t, reach * t);
  }
}

void GlassCard::mousePressEvent(QMouseEvent* event) {
  // Without an action the base class ignores the press, which lets it travel on to the parent
  // widget.
  if (!onTap) return QWidget::mousePressEvent(event);
  rippleCentre = event->position();
  // Starting a running animation does nothing, so it is stopped first to restart from the new
  // point.
  ripple.stop();
  ripple.start();
}

void GlassCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!onTap) return QWidget::mouseReleaseEvent(event);
  // Releasing outside the card cancels the tap, though the ripple plays on.
  if (rect().contains(event->position().toPoint())) onTap();
}
