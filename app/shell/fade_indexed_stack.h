#pragma once

#include <array>
#include <functional>

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/shell/destinations.h"

// The shell's screens, stacked, with only the selected one shown. A screen is made the first time it
// is selected and then kept with its state; the others stay empty. Screens that are not shown are
// muted (FramePacing::setSubtreeMuted on the screen itself), so their animations stop and they can
// stop following their controllers. A newly selected screen fades in and slides up from 2 % of its
// height below, over 320 ms with an ease-out cubic curve.
class FadeIndexedStack : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 320;
  static constexpr double kSlideFraction = 0.02;

  using ScreenFactory = std::function<QWidget*(int index, QWidget* parent)>;

  FadeIndexedStack(ScreenFactory makeScreen, QWidget* parent = nullptr);

  void setIndex(int index);
  int index() const { return selected; }
  // The screen at `index`, or null while it has never been selected.
  QWidget* screen(int index) const { return screens[size_t(index)]; }
  bool isFading() const { return fade.state() == QAbstractAnimation::Running; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _show(double t);
  void _place(QWidget* screen, double offsetY);

  ScreenFactory makeScreen;
  std::array<QPointer<QWidget>, kDestinationCount> screens{};
  int selected = -1;
  QVariantAnimation fade;
  QPointer<QGraphicsOpacityEffect> fadeEffect;
};
