#pragma once

#include "app/core/test_unit.h"
#include "app/features/share/card_parts.h"

struct SpeedTestResult;

// The picture card of one speed-test result: the date and time, the download large over a level strip
// filled to where it stands on the gauge, then upload, ping and jitter, and the footer.
class ResultCard : public ShareCardFrame {
  Q_OBJECT

 public:
  static constexpr double kDownloadSize = 96;
  static constexpr int kLevelHeight = 46;

  ResultCard(const SpeedTestResult& result, TestUnit unit, QWidget* parent = nullptr);

  // The level strip, for checking where it lies.
  QWidget* levelStrip() const { return level; }

 private:
  QWidget* level;
};
