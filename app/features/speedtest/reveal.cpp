/*
 * Animates one child widget into view by a single amount running from 0 to 1. That amount sets the
 * opacity, the height reported to the parent's layout and the child's offset, so each step both
 * asks for a new layout and places the child again.
 */
#include "app/features/speedtest/reveal.h"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

#include "app/core/frame_pacing.h"

Reveal::Reveal(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  entrance.setStartValue(0.0);
  entrance.setEndValue(1.0);
  entrance.setDuration(kDurationMs);
  entrance.setEasingCurve(QEasingCurve::OutCubic);
  connect(&entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown = value.toDouble();
    if (fade) fade->setOpacity(shown);
    updateGeometry();
    _place();
  });
  connect(&entrance, &QVariantAnimation::finished, this, [this] {
    // Removing the effect also deletes it, so the pointer to it has to be cleared along with it.
    if (body) body->setGraphicsEffect(nullptr);  // a settled content draws without the effect's detour
    fade = nullptr;
  });
}

void Reveal::setContent(QWidget* content) {
  entrance.stop();
  delete body;
  body = content;
  // The old effect died with its content, and an entrance stopped halfway does not emit finished
  // to clear this.
  fade = nullptr;
  if (content) {
    content->setParent(this);
    content->show();
    if (!FramePacing::reducedMotion()) {
      fade = new QGraphicsOpacityEffect(content);
      fade->setOpacity(0);
      content->setGraphicsEffect(fade);
      shown = 0;
      entrance.start();
    } else {
      shown = 1;
    }
  }
  updateGeometry();
  _place();
}

int Reveal::_contentHeight(int width) const {
  if (!body) return 0;
  return body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
}

int Reveal::heightForWidth(int width) const { return int(std::ceil(_contentHeight(width) * shown)); }

// Layouts that ask for the size alone get the height at the current width, so that wrapped content
// is not cut off.
QSize Reveal::sizeHint() const {
  if (!body) return {0, 0};
  const int natural = body->sizeHint().width();
  return {natural, heightForWidth(width() > 0 ? width() : natural)};
}

void Reveal::resizeEvent(QResizeEvent* event) {
  // The wanted height depends on the width alone, so a change of height asks for no new layout.
  if (event->size().width() != event->oldSize().width()) updateGeometry();
  _place();
}

void Reveal::_place() {
  if (!body) return;
  const int height = _contentHeight(width());
  // With a height of 200 and shown at 0.5 the content sits 200 * 0.15 * 0.5 = 15 pixels low.
  const int rise = int(std::lround(height * kRise * (1 - shown)));
  body->setGeometry(0, rise, width(), height);
}
