/*
 * Wraps a content widget so that pointer and keyboard presses reach one callback and hover
 * another. The wrapper takes the events itself, and its margins hold the focus ring that it paints
 * around the content.
 */
#include "app/elements/press_target.h"

#include <cmath>

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/theme/theme.h"

PressTarget::PressTarget(QWidget* content, std::function<void()> onPress, std::function<void(bool)> onHover,
                         double focusRingOutset, QWidget* parent)
    : QWidget(parent),
      body(content),
      onPress(std::move(onPress)),
      onHover(std::move(onHover)),
      outset(focusRingOutset) {
  // With the default outset this is 4 + 2.5 = 6.5, rounded up to 7, so the ring fits inside the
  // margins.
  const int room = int(std::ceil(outset + kRingWidth));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(room, room, room, room);
  layout->addWidget(content);
  // Pointer events pass through the content to this widget, whose handlers do the work.
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

QRectF PressTarget::focusRing() const {
  const double half = kRingWidth / 2;
  // The path runs along the middle of the pen: 4 + 1.25 = 5.25 out, so the ink covers 4 to 6.5
  // beyond the content.
  return QRectF(body->geometry()).adjusted(-outset - half, -outset - half, outset + half, outset + half);
}

void PressTarget::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::of(this).colorScheme.onSurface, kRingWidth));
  painter.setBrush(Qt::NoBrush);
  // A true circle only when the content is square.
  painter.drawEllipse(focusRing());
}

void PressTarget::mousePressEvent(QMouseEvent* event) {
  pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void PressTarget::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  // The press counts only if it began with the left button here and ends inside; the margins count
  // as inside too.
  if (pressed && inside && onPress) onPress();
  pressed = false;
  event->accept();
}

void PressTarget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (onPress) onPress();
      event->accept();
      return;
    default:
      // QWidget ignores the key, so it travels on to the parent.
      QWidget::keyPressEvent(event);
  }
}

void PressTarget::enterEvent(QEnterEvent* event) {
  if (onHover) onHover(true);
  QWidget::enterEvent(event);
}

void PressTarget::leaveEvent(QEvent* event) {
  if (onHover) onHover(false);
  QWidget::leaveEvent(event);
}

void PressTarget::focusInEvent(QFocusEvent* event) {
  // The ring depends on the focus, so a change of focus needs a repaint.
  update();
  QWidget::focusInEvent(event);
}

void PressTarget::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}
