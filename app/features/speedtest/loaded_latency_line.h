#pragma once

#include <optional>

#include <QLabel>

#include "app/data/speed_test_result.h"

// Under the measurements after a test: the latency while downloading and while uploading, and how
// much delay the busy connection added, rated ("Loaded ↓ 48 ms ↑ 112 ms · Moderate"). The tooltip
// and the accessible description explain the rating as bufferbloat. A direction that was not
// measured shows "—"; without either figure the line is hidden.
class LoadedLatencyLine : public QLabel {
  Q_OBJECT

 public:
  explicit LoadedLatencyLine(QWidget* parent = nullptr);

  // Shows the figures of `result`, or hides the line when there are none.
  void showResult(const std::optional<SpeedTestResult>& result);
};
