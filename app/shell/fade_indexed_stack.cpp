/*
 * Switches between screens, making one when it is first selected. setIndex strips, mutes and hides
 * the old screen before it prepares the new one; the animation then drives _show, which sets
 * position and opacity together until the effect is removed. The very first screen, and any under
 * reduced motion, appears in place at once.
 */
#include "app/shell/fade_indexed_stack.h"

#include <QEasingCurve>

#include "app/core/frame_pacing.h"

FadeIndexedStack::FadeIndexedStack(ScreenFactory makeScreen, QWidget* parent)
    : QWidget(parent), makeScreen(std::move(makeScreen)) {
  fade.setDuration(kFadeMs);
  fade.setEasingCurve(QEasingCurve::OutCubic);
  fade.setStartValue(0.0);
  fade.setEndValue(1.0);
  connect(&fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) { _show(t.toDouble()); });
}

void FadeIndexedStack::setIndex(int index) {
  if (index == selected || index < 0 || index >= kDestinationCount) return;
  fade.stop();
  if (selected >= 0) {
    QWidget* leaving = screens[size_t(selected)];
    // A fade cut short leaves its effect behind; removing it here also deletes it, which clears
    // fadeEffect until a new one is made.
    leaving->setGraphicsEffect(nullptr);
    FramePacing::setSubtreeMuted(leaving, true);
    leaving->hide();
  }
  const bool animate = selected >= 0 && !FramePacing::reducedMotion();
  selected = index;
  QPointer<QWidget>& screen = screens[size_t(index)];
  if (!screen) screen = makeScreen(index, this);
  FramePacing::setSubtreeMuted(screen, false);
  if (!animate) {
    _place(screen, 0);
    screen->show();
    return;
  }
  fadeEffect = new QGraphicsOpacityEffect(screen);
  fadeEffect->setOpacity(0);
  screen->setGraphicsEffect(fadeEffect);
  _show(0);
  screen->show();
  fade.start();
}

void FadeIndexedStack::_show(double t) {
  QWidget* screen = screens[size_t(selected)];
  _place(screen, (1 - t) * kSlideFraction * height());
  if (!fadeEffect) return;
  if (t >= 1) {
    // An opacity effect renders the whole screen off-screen on every frame; it goes once faded in.
    screen->setGraphicsEffect(nullptr);
    return;
  }
  fadeEffect->setOpacity(t);
}

void FadeIndexedStack::_place(QWidget* screen, double offsetY) {
  screen->setGeometry(0, int(std::lround(offsetY)), width(), height());
}

void FadeIndexedStack::resizeEvent(QResizeEvent*) {
  for (QWidget* screen : screens) {
    // The selected screen keeps its y, as it may be in mid-slide; the next frame works it out from
    // the new height.
    if (screen) screen->setGeometry(0, screen == screens[size_t(selected)] ? screen->y() : 0, width(), height());
  }
}
