#pragma once

#include <functional>

#include <QColor>
#include <QEasingCurve>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/frame_pacing.h"
#include "app/core/test_unit.h"
#include "app/elements/text_layouts.h"
#include "app/features/speedtest/speed_test_controller.h"

class AmbientMotion;
class GoCircle;
class QPainter;

// Three pills for latency, download and upload: the running phase's pill is long, it and those
// before it are filled with their colours, later ones are faint. Changes glide over 300 ms.
class PhaseDots : public QObject {
  Q_OBJECT

 public:
  static constexpr double kHeight = 7;
  static constexpr double kGap = 3;
  static constexpr double kRadius = 4;
  static constexpr double kShort = 7;
  static constexpr double kLong = 18;
  static constexpr int kChangeMs = 300;
  static constexpr double kLaterOpacity = 0.15;

  explicit PhaseDots(QWidget* owner);

  // 0 latency, 1 download, 2 upload.
  void setStep(int step);
  int step() const { return current; }
  double width() const { return kLong + 2 * kShort + 2 * kGap; }
  // Draws the pills centred on `centreX` from `top`, in the colours of the three phases.
  void paint(QPainter& painter, double centreX, double top, const QColor (&colours)[3], const QColor& later) const;

 private:
  int previous = 0;
  int current = 0;
  QVariantAnimation change;
};

// The middle of the speed ring, by phase: the GO circle while idle; the ping while measuring latency;
// the live rate while transferring; the final rates when done; a warning when the test failed. Each new
// content fades in while growing from 0.85 to full size over 350 ms. Apart from the GO circle the
// content is drawn directly, scaled down to fit when the ring is small, and numbers glide: the live
// rate towards each new value over 420 ms, the final download up from 0 over 1200 ms.
class RingCenter : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kEntranceMs = 350;
  static constexpr double kEntranceFrom = 0.85;
  static constexpr int kLiveGlideMs = 420;
  static constexpr int kCountUpMs = 1200;
  static constexpr int kLabelIcon = 14;
  static constexpr int kLabelGap = 4;
  static constexpr int kFailedIcon = 40;

  RingCenter(std::function<void()> onStart, QWidget* parent = nullptr);

  void showValues(const SpeedTestController& controller, TestUnit unit);

  TestPhase phase() const { return shownPhase; }
  GoCircle* goCircle() const { return go; }
  PhaseDots* phaseDots() const { return dots; }
  // The number shown now, part-way through a glide.
  double shownNumber() const { return glideShown; }
  // Every text the middle shows now, top to bottom.
  QStringList texts() const;
  bool isEntering() const { return entrance.state() == QAbstractAnimation::Running; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One line of the drawn content: an optional icon before an optional text, or the phase dots.
  struct Line {
    QString icon;
    QColor iconColour;
    double iconSize = 0;
    QString text;
    QFont font;
    QColor colour;
    bool dots = false;
    double gapAbove = 0;

    QSizeF size(TextLayouts& layouts) const;
  };
  // The lines shown now, each line's box in the content's own units around the middle, and the scale
  // that fits the content into the middle.
  struct Layout {
    QList<Line> lines;
    QList<QRectF> boxes;
    double fit = 1;
  };
  QList<Line> _lines() const;
  Layout _layout();
  void _updateChangedLines();
  // The strip of the middle across its whole width that a line's box covers.
  QRect _band(const QRectF& box, double scale) const;
  void _glideTo(double value, int ms, QEasingCurve curve, bool fromZero);
  void _tick(std::chrono::milliseconds elapsed);
  void _place();
  void _paintGlow(QPainter& painter);

  AmbientMotion* ambient;
  GoCircle* go;
  PhaseDots* dots;
  TestPhase shownPhase = TestPhase::idle;
  TestUnit unit = TestUnit::mbps;
  std::optional<double> ping;
  double target = 0;
  std::optional<double> upload;
  QVariantAnimation entrance;
  double glideFrom = 0, glideTo = 0, glideShown = 0;
  int glideMs = kLiveGlideMs;
  QEasingCurve glideCurve{QEasingCurve::OutCubic};
  PacedTicker ticker;
  QPixmap glow;
  int glowDiameter = 0;
  QColor glowColour;
  TextLayouts layouts;  // a glide lays out only its new number
  Layout painted;       // by the last paint
};
