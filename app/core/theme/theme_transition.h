#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/theme/theme.h"

// Moves the theme of a root widget to a new one over 450 ms with an ease-out cubic curve, applying the
// blended theme (Theme::lerp) at every frame. A new target while a change runs starts from the theme
// shown at that moment, so colours never jump.
class ThemeTransition : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 450;

  // Becomes a child of `root`, so it lives as long as the root does.
  explicit ThemeTransition(QWidget* root);

  // The first theme is applied at once; later ones animate. An equal target changes nothing.
  void animateTo(const Theme& target);
  bool isRunning() const { return animation.state() == QAbstractAnimation::Running; }

 private:
  void _show(const Theme& theme);

  QWidget* root;  // owns this transition
  QVariantAnimation animation;
  Theme from;
  Theme to;
  Theme shown;
  bool hasTheme = false;
};
