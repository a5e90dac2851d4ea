#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/frame_pacing.h"
#include "app/elements/ring_painter.h"

class AmbientMotion;
class Orbit;

// The speed test's ring: a square whose layers, bottom to top, are the ring (RingPainter, repainted
// only when its inputs change), the idle orbit inside an AmbientMotion wrapper, and the centre element
// at 66 % of the side. Progress and fraction glide to new values (350 ms and 420 ms, ease-out cubic)
// and the first colour blends over 450 ms; a failed ring shows the theme's error colour from end to end.
class SpeedRing : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kProgressMs = 350;
  static constexpr int kFractionMs = 420;
  static constexpr int kColourMs = 450;
  static constexpr double kCentreShare = 0.66;
  static constexpr double kTrackOpacity = 0.07;
  static constexpr double kTickOpacity = 0.12;

  struct Inputs {
    double progress = 0;    // the arc's fill, 0..1
    double fraction = 0;    // the lit share of the ticks, 0..1
    QList<QColor> colours;  // at least one; the first and the last are used
    bool idle = false;
    bool failed = false;
  };

  // `centre` (may be null) becomes a child shown in the middle of the ring.
  explicit SpeedRing(Inputs inputs, QWidget* centre = nullptr, QWidget* parent = nullptr);

  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return in; }
  // Replaces the centre element; the previous one is deleted.
  void setCentre(QWidget* centre);
  QWidget* centre() const { return middle; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {240, 240}; }

  // What the ring layer paints now, how often it has painted, and how often it blurred a new glow.
  const RingPainter& ringPainter() const;
  int ringPaintCount() const;
  int glowPaintCount() const;
  bool isAnimating() const;
  Orbit* orbit() const { return orbitLayer; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class RingLayer;

  // One value that glides from what is shown to each new target.
  struct Glide {
    QVariantAnimation animation;
    QVariant shown;
  };

  void _animate(Glide& glide, const QVariant& to, bool atOnce);
  void _apply(Inputs inputs, bool atOnce);
  void _refresh();
  QRect _square() const;
  void _place();

  Inputs in;
  QColor last;
  Glide progress, fraction, first;
  // The glides' values reach the ring on the paced frames that every continuous animation shares, not
  // on each step of their own timers.
  PacedTicker frames;
  RingLayer* ringLayer;
  AmbientMotion* ambient;
  Orbit* orbitLayer;
  QPointer<QWidget> middle;
};
