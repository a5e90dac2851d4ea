#pragma once

#include <QString>
#include <vector>

// Keeps the tray item's width from jittering: it grows at once when a wider text is needed and
// shrinks only after `hold` seconds of narrower readings. A new key (another mode or unit) starts afresh.
struct FitWidth {
  struct Reading {
    double time;  // monotonic seconds
    double width;
  };

  double hold = 30;
  std::vector<Reading> recent;  // oldest first
  QString key;

  // Records `measured` at time `at` and returns the width to use.
  double width(double measured, double at, const QString& forKey);
};
