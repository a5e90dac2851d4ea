/*
 * Swaps one child widget for another, keyed by a value, and cross-fades between them. The old
 * widget survives only as a pixmap painted at falling opacity, while an opacity effect raises the
 * new one on the same animation. When the animation finishes, both the pixmap and the effect are
 * dropped.
 */
#include "app/elements/value_switcher.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/frame_pacing.h"

ValueSwitcher::ValueSwitcher(int durationMs, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fade.setStartValue(0.0);
  fade.setEndValue(1.0);
  fade.setDuration(durationMs);
  connect(&fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
    if (current) {
      if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(current->graphicsEffect())) {
        effect->setOpacity(t.toDouble());
      }
    }
    update();
  });
  connect(&fade, &QVariantAnimation::finished, this, &ValueSwitcher::_settle);
}

bool ValueSwitcher::setContent(const QVariant& value, QWidget* content) {
  if (current && value == currentValue) {
    // The caller must not touch `content` after a false return.
    delete content;
    return false;
  }
  const bool animate = current && !FramePacing::reducedMotion() && fade.duration() > 0;
  if (current) {
    // The picture has to be taken before the widget is deleted on the next line.
    outgoing = animate ? current->grab() : QPixmap();
    delete current;
  }
  currentValue = value;
  current = content;
  layout()->addWidget(content);
  if (animate) {
    auto* effect = new QGraphicsOpacityEffect(content);
    effect->setOpacity(0);
    content->setGraphicsEffect(effect);
    // Starting a running animation does nothing, so a change during a fade must stop it first.
    fade.stop();
    fade.start();
  }
  return true;
}

void ValueSwitcher::_settle() {
  outgoing = QPixmap();
  if (current) current->setGraphicsEffect(nullptr);
  update();
}

void ValueSwitcher::paintEvent(QPaintEvent*) {
  if (outgoing.isNull() || !isFading()) return;
  QPainter painter(this);
  painter.setOpacity(1 - fade.currentValue().toDouble());
  painter.drawPixmap(0, 0, outgoing);
}
