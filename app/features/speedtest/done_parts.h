#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/data/speed_test_result.h"

class ActionButton;
class QLabel;
class QualityRow;

// Under the ring after a test: "Test again" and, when the result was saved, "Share result", centred
// and 10 px apart. Sharing is offered only once the share dialog exists: until then the button is
// made but stays hidden, and `onShare` is where the dialog will be opened.
class DoneActions : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpacing = 10;
  static constexpr int kTopGap = 16;

  DoneActions(bool hasResult, std::function<void()> onTestAgain, QWidget* parent = nullptr);

  ActionButton* testAgain() const { return again; }
  ActionButton* share() const { return shareButton; }
  // Whether there is a saved result to share.
  bool hasResult() const { return resultSaved; }

 private:
  bool resultSaved;
  ActionButton* again;
  ActionButton* shareButton;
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
