#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "app/core/test_unit.h"
#include "app/core/theme/text_style.h"
#include "app/data/speed_test_result.h"

class GlassCard;
class QLabel;
class QVBoxLayout;

// The texts of one row of the recent tests: when, "↓ " and the download, "↑ " and the upload, and
// the ping. A speed shows its number alone when its unit is the column's, else number and unit.
struct RecentRowTexts {
  QString when, download, upload, ping;

  static RecentRowTexts of(const SpeedTestResult& result, TestUnit unit, bool use24h);
};

// One result in the recent tests: the network icon, then when, download, upload and ping in columns
// 5 : 3 : 3 : 3 wide, drawn at the text scale all rows share.
class RecentRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 16;
  static constexpr int kIconGap = 10;
  static constexpr int kHeight = 34;

  RecentRow(const SpeedTestResult& result, RecentRowTexts texts, QWidget* parent = nullptr);

  const RecentRowTexts& texts() const { return shown; }
  void setTextScale(double value);
  double textScale() const { return scale; }
  QSize sizeHint() const override;

  static TextStyle timeStyle();
  static TextStyle speedStyle();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString net;
  RecentRowTexts shown;
  double scale;
};

// The wide idle page's list of the newest six results, with the hint to start a test; without
// results it explains what a test measures.
class RecentTests : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxRows = 6;
  static inline const QString hint = QStringLiteral("Click GO or press Ctrl+R to start a test");
  // The icon and its gap before the columns.
  static constexpr int kColumnsInset = RecentRow::kIconSize + RecentRow::kIconGap;

  explicit RecentTests(QWidget* parent = nullptr);

  void showResults(const QList<SpeedTestResult>& results, TestUnit unit);
  QList<RecentRow*> rows() const { return shownRows; }
  bool hasCard() const;
  QString unitName() const;
  QStringList texts() const;

  // The one text scale of all rows for rows `width` wide.
  static double textScaleFor(const QWidget* element, const QList<RecentRowTexts>& rows, double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _fit();

  QLabel* explanation;
  GlassCard* card;
  QLabel* unitLabel;
  QVBoxLayout* rowsLayout;
  QLabel* hintLabel;
  QList<RecentRow*> shownRows;
  QList<SpeedTestResult> shownResults;
  std::optional<TestUnit> shownUnit;  // none before the first results are shown
};
