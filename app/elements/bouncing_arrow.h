#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "app/core/frame_pacing.h"

// A 28 px circle of the colour at 16 % holding a 16 px arrow ("arrow-down" or "arrow-up") in the
// colour. While active the arrow flows its own way on the paced ticker: in each 900 ms cycle it moves
// 18 px, fully visible for the first half and fading out over the second, while a second copy enters
// from 18 px behind, fading in over the first half; the circle clips both. Going inactive runs the
// cycle back to its start over 200 ms and stops.
class BouncingArrow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCircle = 28;
  static constexpr int kArrowSize = 16;
  static constexpr double kCircleOpacity = 0.16;
  static constexpr int kCycleMs = 900;
  static constexpr int kTravel = 18;
  static constexpr int kSettleMs = 200;

  BouncingArrow(QString icon, QColor color, bool active = false, QWidget* parent = nullptr);

  void setActive(bool value);
  bool isActive() const { return active; }
  bool isMoving() const { return ticker.isActive(); }
  // Where the cycle stands, 0..1.
  double phase() const { return shownPhase; }

  // The two copies at a phase: their offsets along the arrow's way (px) and their opacities.
  struct Copy {
    double offset;
    double opacity;
  };
  static Copy leading(double phase, bool down);
  static Copy entering(double phase, bool down);

  QSize sizeHint() const override { return {kCircle, kCircle}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _tick(std::chrono::milliseconds elapsed);
  const QPixmap& _arrowPixmap();
  // Makes the circle, its mask and the frame buffer for the colour and `ratio` when they are not.
  void _prepareCircle(qreal ratio);

  QString icon;
  QColor color;
  bool active = false;
  double shownPhase = 0;
  double settleFrom = 0;  // the phase at which the run back to the start began
  PacedTicker ticker;
  QPixmap arrowPixmap;
  QColor arrowColor;
  QImage circle;
  QImage circleMask;
  QImage frame;  // the arrows of the frame being drawn, clipped to the circle
  QColor circleColor;
};
