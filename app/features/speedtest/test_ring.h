#pragma once

#include <functional>

#include <QWidget>

#include "app/core/test_unit.h"
#include "app/features/speedtest/speed_test_controller.h"

class RingCenter;
class SpeedRing;

// The speed ring of the test page at a given side, centred in its row, with the phase's middle. A
// screen reader hears it as "Speed test progress" with the run's overall progress in per cent.
class TestRing : public QWidget {
  Q_OBJECT

 public:
  TestRing(std::function<void()> onStart, QWidget* parent = nullptr);

  void showValues(const SpeedTestController& controller, TestUnit unit);
  void setSide(int side);
  int side() const { return ringSide; }
  SpeedRing* ring() const { return speedRing; }
  RingCenter* center() const { return middle; }
  // "33%" for an overall progress of 0.325.
  QString progressText() const { return shownProgress; }

  // The share of the whole run done: latency the first tenth, then download and upload 45 % each.
  static double overallProgress(TestPhase phase, double progress);
  static QString progressText(double overall);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _place();

  SpeedRing* speedRing;
  RingCenter* middle;
  int ringSide = 240;
  QString shownProgress = QStringLiteral("0%");
};
