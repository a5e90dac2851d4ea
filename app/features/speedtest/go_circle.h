#pragma once

#include <functional>

#include <QVariantAnimation>
#include <QWidget>

#include "app/core/frame_pacing.h"
#include "app/elements/press_target.h"

// The start button in the middle of the idle ring: a circle of the brand's big fill reading "GO",
// which breathes (scale 1 to 1.025 and back, 1800 ms each way) for as long as it is shown. Pressed it
// shrinks to 0.92, hovered it grows to 1.03, each change over 140 ms. A keyboard-reachable button
// (Enter and Space) named "Start speed test"; its pointer area is the circle.
class GoCircle : public PressTarget {
  Q_OBJECT

 public:
  static constexpr int kDiameter = 170;
  static constexpr int kBreathMs = 1800;
  static constexpr double kBreathScale = 1.025;
  static constexpr double kPressedScale = 0.92;
  static constexpr double kHoverScale = 1.03;
  static constexpr int kScaleMs = 140;
  static constexpr double kGlowOpacity = 0.45;
  static constexpr double kGlowBlur = 36;
  static constexpr double kFocusOutset = 4;

  explicit GoCircle(std::function<void()> onStart, QWidget* parent = nullptr);

  // Starts a test, as a press does.
  void activate();
  // The circle's diameter at rest: 170 px, or less when the ring is small.
  void setDiameter(int value);
  int diameter() const { return circle; }
  // The scale drawn now: breathing times pressing or hovering.
  double scale() const;
  double breath() const { return breathing; }
  bool isBreathing() const { return ticker.isActive(); }
  // Draws the circle at this share of its opacity and size while the ring's middle enters.
  void setEntrance(double opacity, double scale);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Face;
  void _aim();

  std::function<void()> onStart;
  Face* face;
  int circle = kDiameter;
  bool pressed = false;
  bool hovered = false;
  double breathing = 1;
  double entranceOpacity = 1;
  double entranceScale = 1;
  QVariantAnimation interaction;  // the pressing or hovering scale
  PacedTicker ticker;
};
