#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

#include "app/core/test_unit.h"
#include "app/data/speed_test_result.h"

class ActionButton;
class Averages;
class Empty;
class HistoryTile;
class PaneActions;
class QScrollArea;
class QVBoxLayout;
class ResultDetails;
class RisingHolder;
class TileList;
class ValueSwitcher;

// The page of every stored result, newest first, under the averages over all of them. Narrow windows
// get one scrolling list whose tiles swipe away to delete and open a details sheet when tapped; from a
// roomy width on, the list sits in its own column and, when two columns fit, a details pane beside it
// shows the selected result (or the newest). Each result can be copied as text, shared as a card or
// deleted with undo; the header clears them all after asking. It follows HistoryController and the
// test unit, and like every page catches up when the shell unmutes it.
class HistoryScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kListPart = 5;  // : kDetailsPart of the width
  static constexpr int kDetailsPart = 4;
  static constexpr int kColumnGap = 24;
  static constexpr int kHeaderGap = 16;
  static constexpr int kEndGap = 24;
  static constexpr int kAveragesMs = 400;
  static constexpr double kAveragesRise = 0.15;
  static constexpr int kDetailsFadeMs = 200;
  static constexpr int kMenuItemHeight = 36;

  explicit HistoryScreen(QWidget* parent);

  bool isWide() const { return wide; }
  bool showsDetailsPane() const { return twoColumns; }
  std::optional<qint64> selectedId() const { return selected; }
  // The result of the details pane: the selected one, else the newest.
  std::optional<SpeedTestResult> shownResult() const;

  TileList* list() const { return tileList; }
  Averages* averages() const { return averagesCard; }
  Empty* emptyState() const { return empty; }
  ResultDetails* details() const;
  ActionButton* clearButton() const { return clear; }
  ActionButton* exportButton() const { return exporter; }
  QWidget* detailsPane() const { return pane; }

  void _delete(const SpeedTestResult& result);
  QCoro::Task<> _confirmClear();
  void _showDetails(const SpeedTestResult& result);
  // The tile menu for `result` at `globalPosition`; in two columns it selects the result first.
  void _openMenu(const SpeedTestResult& result, QPoint globalPosition);
  void _onMenuChoice(const SpeedTestResult& result, const QString& value);
  // Saves every result as a CSV file; false when nothing was written (cancelled or failed).
  bool _exportCsv();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Shape {
    bool wide = false;
    bool twoColumns = false;
    bool empty = false;
    bool operator==(const Shape&) const = default;
  };
  Shape _shape() const;
  void _arrange(Shape shape);
  QWidget* _header(bool wideHeader);
  QWidget* _listPage();
  QWidget* _widePage(bool withPane);
  HistoryTile* _makeTile(const SpeedTestResult& result);
  void _tap(const SpeedTestResult& result);
  void _select(qint64 id);
  void _onChange();
  void _refresh();
  // Takes in results saved by another program while this page was away.
  void _reloadIfFront();
  void _showPane();
  TestUnit _unit() const;

  Shape shape;
  bool wide = false;
  bool twoColumns = false;
  std::optional<qint64> selected;
  QVBoxLayout* outer;
  QWidget* page = nullptr;
  ActionButton* clear = nullptr;
  ActionButton* exporter = nullptr;
  Averages* averagesCard = nullptr;
  RisingHolder* averagesHolder = nullptr;
  TileList* tileList = nullptr;
  Empty* empty = nullptr;
  QWidget* pane = nullptr;
  ValueSwitcher* paneDetails = nullptr;
  PaneActions* paneActions = nullptr;
  std::optional<qint64> paneShows;
  bool stale = false;
  bool entered = false;
};
