#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/test_unit.h"
#include "app/data/speed_test_result.h"

class HistoryTile;
class QScrollArea;
class TileRow;

// The results as a column of tiles, 10 px apart, that builds only the tiles inside its scroll area's
// view: it is as tall as every tile together, and scrolling or resizing builds the tiles that come into
// view and drops those that leave it, so a long history opens as fast as a short one. With swiping on,
// a tile dragged from right to left over 40 % of its width is deleted: the row collapses over 300 ms,
// then `swiped` tells of it.
class TileList : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGap = 10;
  static constexpr double kSwipeShare = 0.4;  // of the width, to complete a swipe
  static constexpr int kCollapseMs = 300;
  static constexpr int kEntranceCount = 10;
  static constexpr int kEntranceStepMs = 40;
  static constexpr int kEntranceMs = 350;
  static constexpr double kEntranceShift = 0.06;  // of the width

  using MakeTile = std::function<HistoryTile*(const SpeedTestResult& result)>;

  TileList(QScrollArea* scroll, MakeTile make, bool swipe, QWidget* parent = nullptr);

  // Shows `results` in `unit`; tiles on screen are rebuilt.
  void setResults(const QList<SpeedTestResult>& results, TestUnit unit);
  // The first ten tiles enter one after another.
  void playEntrance();
  bool isEntering() const { return entrance.state() == QAbstractAnimation::Running; }

  // The tiles built now, in list order.
  QList<HistoryTile*> tiles() const;
  HistoryTile* tileFor(qint64 id) const;
  // How many tiles were built since the list was made.
  int tilesBuilt() const { return built; }
  // Puts the row of `index` into view and gives its tile the focus.
  void focusRow(qsizetype index);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void swiped(const SpeedTestResult& result);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TileRow;
  qint64 _key(qsizetype index) const;
  // Row tops and the total height at `width`.
  void _measure(int width);
  // Builds the rows in view, drops the others and places them.
  void _fill();
  void _collapse(TileRow* row);
  void _entranceFrame(double elapsedMs);

  QScrollArea* scroll;
  MakeTile make;
  bool swipe;
  TestUnit unit = TestUnit::mbps;
  QList<SpeedTestResult> items;
  QList<int> tops;  // of each row, then the end
  int measuredWidth = -1;
  std::map<qint64, TileRow*> rows;
  std::optional<qint64> collapsing;
  double collapsed = 0;  // 0..1 of the collapsing row gone
  QVariantAnimation collapse;
  QVariantAnimation entrance;  // milliseconds since the first tile began
  int built = 0;
};
