#pragma once

#include <cstdio>

#include <QObject>
#include <QString>

#include "app/features/speedtest/speed_test_controller.h"

// A live line per phase of a running test on a terminal: the latest sample or rate and how far the
// phase has come, rewritten in place, and the phase's final figure when the next phase begins.
class SpeedTestProgress : public QObject {
 public:
  SpeedTestProgress(const SpeedTestController& controller, FILE* terminal);

 private:
  void _onChange();
  QString _live() const;
  QString _final(TestPhase phase) const;
  void _write(const QString& text);

  const SpeedTestController& controller;
  FILE* terminal;
  TestPhase shown = TestPhase::idle;
};
