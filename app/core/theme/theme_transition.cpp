/*
 * Turns each step of the animation's progress into a blended theme, records it as shown and
 * applies it to the root; that record is where an interrupted change sets off again.
 */
#include "app/core/theme/theme_transition.h"

#include <QEasingCurve>

namespace {

bool sameColours(const Theme& a, const Theme& b) {
  return a.brightness == b.brightness && a.colorScheme == b.colorScheme && a.pageBackground == b.pageBackground &&
         a.brand == b.brand;
}

}  // namespace

ThemeTransition::ThemeTransition(QWidget* root) : QObject(root), root(root) {
  animation.setDuration(kDurationMs);
  animation.setEasingCurve(QEasingCurve::OutCubic);
  animation.setStartValue(0.0);
  animation.setEndValue(1.0);
  connect(&animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& t) { _show(Theme::lerp(from, to, t.toDouble())); });
}

void ThemeTransition::animateTo(const Theme& target) {
  if (!hasTheme) {
    hasTheme = true;
    to = target;
    _show(target);
    return;
  }
  if (sameColours(target, to)) return;  // already there, or on the way
  // start() does nothing on a running animation, so without the stop a new target would not begin
  // again at 0.
  animation.stop();
  from = shown;
  to = target;
  animation.start();
}

void ThemeTransition::_show(const Theme& theme) {
  shown = theme;
  applyTheme(root, theme);
}
