#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/data/speed_test_result.h"

class RoundedActionButton;
class QLabel;
class QualityRow;

// Under the ring after a test: "Test again" and, when the result was saved, "Share result", centred
// and 10 px apart. `onShare` is given the share button, where the share dialog anchors.
class DoneActions : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpacing = 10;
  static constexpr int kTopGap = 16;

  DoneActions(bool hasResult, std::function<void()> onTestAgain, std::function<void(QWidget* anchor)> onShare,
              QWidget* parent = nullptr);

  RoundedActionButton* testAgain() const { return again; }
  RoundedActionButton* share() const { return shareButton; }
  // Whether there is a saved result to share.
  bool hasResult() const { return resultSaved; }

 private:
  bool resultSaved;
  RoundedActionButton* again;
  RoundedActionButton* shareButton;
};

// The bottom control after a test: the quality badges of the saved result and, 10 px below, the
// network it ran on and the data it used. Empty when no result was saved.
class DoneFooter : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGap = 10;

  explicit DoneFooter(const std::optional<SpeedTestResult>& result, QWidget* parent = nullptr);

  QualityRow* quality() const { return row; }
  QString detail() const;

  static QString detailText(const SpeedTestResult& result);

 private:
  QualityRow* row = nullptr;
  QLabel* detailLine = nullptr;
};
