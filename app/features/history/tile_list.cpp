/*
 * Shows a long list of results while building tiles only for the rows in the scroll area's view.
 * _measure works out the top of every row without building it, and _fill reuses, creates or drops
 * rows to match the view; scrolling, resizing, new results and the collapse animation all lead to
 * _fill. A row swiped far enough slides out, its gap collapses, and only then is `swiped` emitted,
 * leaving the removal to the owner. A staggered entrance can play over the first rows.
 */
#include "app/features/history/tile_list.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/app_icons.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/features/history/history_tile.h"

// One row of the list: the tile, and behind it, while it is swiped, a rounded error-coloured strip with
// a bin at its right end.
class TileRow : public QWidget {
 public:
  // How far left the pointer must move, in pixels, before a press becomes a swipe; a smaller
  // movement still counts as a tap.
  static constexpr int kDragStart = 8;
  static constexpr int kSettleMs = 200;

  TileRow(HistoryTile* tile, TileList* list, bool swipe) : QWidget(list), tile(tile), list(list), swipe(swipe) {
    // The row becomes the tile's parent, so deleting the row deletes the tile.
    tile->setParent(this);
    if (swipe) tile->installEventFilter(this);
    settle.setDuration(kSettleMs);
    settle.setEasingCurve(QEasingCurve::OutCubic);
    connect(&settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _shift(v.toDouble()); });
    connect(&settle, &QVariantAnimation::finished, this, [this] {
      // The same animation also brings a tile back to its place; only one that has slid out
      // collapses its row.
      if (gone) this->list->_collapse(this);
    });
  }

  HistoryTile* tileWidget() const { return tile; }
  double swipeOffset() const { return offset; }
  // Places the tile `entering` (0..1) of the way through its entrance.
  void setEntering(double t) {
    enter = t;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (t >= 1) {
      // Removing the effect at the end, which also deletes it, lets the row paint directly again
      // instead of through an offscreen image.
      if (effect) setGraphicsEffect(nullptr);
    } else {
      if (!effect) setGraphicsEffect(effect = new QGraphicsOpacityEffect(this));
      effect->setOpacity(t);
    }
    _place();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { _place(); }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Global coordinates are needed because the tile moves under the pointer, which would
        // shift a position measured within it.
        if (mouse->button() == Qt::LeftButton) pressX = mouse->globalPosition().x();
        dragging = false;
        return false;
      }
      case QEvent::MouseMove: {
        if (!pressX || gone) return false;
        const double dx = static_cast<QMouseEvent*>(event)->globalPosition().x() - *pressX;
        // The threshold applies only to starting: -5 does nothing, -9 starts the swipe. From then
        // on the tile follows the pointer, never further right than its own place, and doesn't see
        // the moves itself.
        if (!dragging && dx < -kDragStart) dragging = true;
        if (dragging) _shift(std::min(0.0, dx));
        return dragging;
      }
      case QEvent::MouseButtonRelease: {
        const bool wasDragging = dragging;
        pressX.reset();
        dragging = false;
        if (!wasDragging) return false;
        _release();
        return true;  // a swipe is no tap
      }
      default:
        return false;
    }
  }

  void paintEvent(QPaintEvent*) override {
    // The strip depends on the swipe alone, so it stays hidden while a tile moves in its entrance.
    if (offset >= 0) return;
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect()), 22, 22);
    painter.fillPath(strip, theme.colorScheme.errorContainer);
    const double icon = 22;
    AppIcons::paint(painter, QRectF(width() - 24 - icon, (height() - icon) / 2, icon, icon), QStringLiteral("trash"),
                    theme.colorScheme.onErrorContainer);
  }

 private:
  void _shift(double x) {
    offset = x;
    _place();
    update();
  }
  void _place() {
    // The entrance shift shrinks from its full size at 0 to nothing at 1 and adds to the swipe
    // offset. Halfway, the curve has reached 0.875, so an eighth of the shift is left.
    const double entering =
        (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(enter)) * TileList::kEntranceShift * width();
    tile->setGeometry(int(std::lround(offset + entering)), 0, width(), height());
  }
  void _release() {
    // Set before the animation starts, because its end handler reads it and moves are ignored
    // while it is true.
    gone = -offset >= TileList::kSwipeShare * width();
    settle.setStartValue(offset);
    settle.setEndValue(gone ? -double(width()) : 0.0);
    settle.start();
  }

  HistoryTile* tile;
  TileList* list;
  bool swipe;
  // Holds a value from a left press until the release; without one, moves are not a swipe.
  std::optional<double> pressX;
  bool dragging = false;
  bool gone = false;
  // The swipe in pixels: 0 at rest, negative to the left.
  double offset = 0;
  // Starts at 1, fully arrived, so rows made outside an entrance stand in place at once.
  double enter = 1;
  QVariantAnimation settle;
};

TileList::TileList(QScrollArea* scroll, MakeTile make, bool swipe, QWidget* parent)
    : QWidget(parent), scroll(scroll), make(std::move(make)), swipe(swipe) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The viewport can change size without the list doing so, and that too changes which rows are in
  // view.
  scroll->viewport()->installEventFilter(this);
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _fill(); });
  collapse.setDuration(kCollapseMs);
  collapse.setStartValue(0.0);
  collapse.setEndValue(1.0);
  connect(&collapse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    collapsed = v.toDouble();
    // The width is the same in each frame, so only an invalid measured width makes _measure work
    // out the shrinking row again.
    measuredWidth = -1;
    updateGeometry();
    _fill();
  });
  connect(&collapse, &QVariantAnimation::finished, this, [this] {
    // The result is found before `collapsing` is cleared, and the signal comes last, when the
    // list's own state is settled. The row tops stay as the last frame left them, so the row
    // doesn't spring open before new results arrive.
    const auto at = std::find_if(items.begin(), items.end(), [&](const auto& r) { return r.id == collapsing; });
    collapsing.reset();
    collapsed = 0;
    // A copy: whoever hears the swipe may replace the list it came from.
    if (at != items.end()) emit swiped(SpeedTestResult(*at));
  });
  entrance.setStartValue(0.0);
  // The value runs from 0 to the duration in milliseconds, so each frame's value is the time
  // elapsed. The total covers the last row's delay plus its own run.
  entrance.setEndValue(double((kEntranceCount - 1) * kEntranceStepMs + kEntranceMs));
  entrance.setDuration((kEntranceCount - 1) * kEntranceStepMs + kEntranceMs);
  connect(&entrance, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _entranceFrame(v.toDouble()); });
}

// A result without an id gets a negative key from its place: index 0 gives -1, index 3 gives -4.
// Such a key holds only until the results change, when setResults drops all rows.
qint64 TileList::_key(qsizetype index) const { return items[index].id.value_or(-1 - index); }

void TileList::setResults(const QList<SpeedTestResult>& results, TestUnit newUnit) {
  items = results;
  unit = newUnit;
  // Rows go later: the change may come from inside one of their tiles' own event handlers.
  for (auto& [key, row] : rows) {
    row->hide();
    row->deleteLater();
  }
  rows.clear();
  measuredWidth = -1;
  updateGeometry();
  _fill();
}

void TileList::_measure(int width) {
  if (width == measuredWidth) return;
  measuredWidth = width;
  tops.resize(items.size() + 1);
  int y = 0;
  // Tiles of the one-line layout all share one height; only wrapped tiles are measured one by one.
  std::optional<int> shared;
  if (!items.isEmpty() &&
      HistoryTile::_fitsOneLine(width - HistoryTile::kPadding.left() - HistoryTile::kPadding.right(), userTextScale(),
                                unit))
    shared = 0;
  for (qsizetype i = 0; i < items.size(); ++i) {
    tops[i] = y;
    int h = 0;
    if (shared && *shared > 0) {
      h = *shared;
    } else {
      h = HistoryTile::heightFor(items[i], unit, width);
      // Zero marks a shared height not yet measured; the first tile fills it in. It is stored
      // before the collapse below, so a shrinking first row doesn't shrink the others.
      if (shared) shared = h;
    }
    // Height and gap shrink together. For a tile of 90 and a gap of, say, 10, halfway gives 100 ×
    // 0.5 - 10 = 40; at the end the height is minus the gap, so the row takes no space at all.
    if (collapsing && items[i].id == collapsing) h = int(std::lround((h + kGap) * (1 - collapsed))) - kGap;
    y += h + kGap;
  }
  tops[items.size()] = y;  // as if one more row followed, so every row's height is its distance to the next
}

int TileList::heightForWidth(int width) const {
  // The measurement is a cache, hence the cast. A layout may ask about other widths, so _fill and
  // focusRow measure again at the real one. The gap after the last row isn't counted, and an empty
  // list gives 0.
  const_cast<TileList*>(this)->_measure(width);
  return tops.isEmpty() ? 0 : std::max(0, tops.last() - kGap);
}

QSize TileList::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

void TileList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _fill();
}

bool TileList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll->viewport() && event->type() == QEvent::Resize) _fill();
  return false;
}

void TileList::_fill() {
  if (width() <= 0) return;
  _measure(width());
  const QRect view(mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
  // The last row starting at or above the view's top edge. With tops 0, 100, 200 and the end at
  // 300, a view from 150 finds 200 as the first top beyond it and steps back to row 1. Above the
  // list, or with no rows, this is -1, raised to 0 below.
  const auto first = std::upper_bound(tops.begin(), tops.end() - 1, view.top()) - tops.begin() - 1;
  std::map<qint64, TileRow*> kept;
  QWidget* previous = nullptr;
  for (qsizetype i = std::max<qsizetype>(0, first); i < items.size() && tops[i] < view.bottom(); ++i) {
    const int height = tops[i + 1] - tops[i] - kGap;
    // A fully collapsed row is skipped, so it isn't kept and is removed with the rows out of view.
    if (height <= 0) continue;
    const qint64 key = _key(i);
    TileRow* row = nullptr;
    if (auto at = rows.find(key); at != rows.end()) {
      row = at->second;
      // Rows moved to `kept` leave `rows`, so what remains there after the loop is out of view and
      // can go.
      rows.erase(at);
    } else {
      row = new TileRow(make(items[i]), this, swipe);
      ++built;
      if (isEntering() && i < kEntranceCount) row->setEntering(0);
      row->show();
    }
    row->setGeometry(0, tops[i], width(), height);
    // Rows are created in the order they scroll into view, so the tab order is tied again from top
    // to bottom on each fill.
    if (previous) QWidget::setTabOrder(previous, row->tileWidget());
    previous = row->tileWidget();
    kept[key] = row;
  }
  for (auto& [key, row] : rows) {
    row->hide();
    row->deleteLater();
  }
  rows = std::move(kept);
  if (isEntering()) _entranceFrame(entrance.currentValue().toDouble());
}

QList<HistoryTile*> TileList::tiles() const {
  // `rows` is ordered by key, not by place, so the tiles are sorted by their position.
  QList<std::pair<int, HistoryTile*>> placed;
  for (const auto& [key, row] : rows) placed.append({row->y(), row->tileWidget()});
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<HistoryTile*> list;
  for (const auto& [y, tile] : placed) list.append(tile);
  return list;
}

HistoryTile* TileList::tileFor(qint64 id) const {
  const auto at = rows.find(id);
  // Null also for a result in the list whose row is out of view and so not built.
  return at == rows.end() ? nullptr : at->second->tileWidget();
}

void TileList::focusRow(qsizetype index) {
  if (index < 0 || index >= items.size()) return;
  _measure(width());
  // The tile may not exist yet, so its top and then its bottom are scrolled into view first and
  // _fill builds it; the bottom wins if both don't fit. The list must lie inside the scroll area's
  // widget for mapTo to work. The extra entry in `tops` makes index + 1 valid for the last row.
  scroll->ensureVisible(0, mapTo(scroll->widget(), QPoint(0, tops[index])).y(), 0, 0);
  scroll->ensureVisible(0, mapTo(scroll->widget(), QPoint(0, tops[index + 1])).y(), 0, 0);
  _fill();
  if (HistoryTile* tile = tileFor(_key(index))) tile->setFocus(Qt::OtherFocusReason);
}

void TileList::_collapse(TileRow* row) {
  // Finds the row's key by its pointer; a row no longer held by the list does nothing.
  for (const auto& [key, r] : rows) {
    if (r != row) continue;
    collapsing = key;
    collapse.start();
    return;
  }
}

void TileList::playEntrance() {
  if (FramePacing::reducedMotion()) return;
  entrance.start();
  // Puts the rows at their starting point at once, without waiting for the first animation frame.
  _entranceFrame(0);
}

void TileList::_entranceFrame(double elapsedMs) {
  for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), kEntranceCount); ++i) {
    const auto at = rows.find(_key(i));
    if (at == rows.end()) continue;
    // Each row starts one step after the one above. With a step of 40 and a run of 200, say, row 1
    // at 120 ms is (120 - 40) / 200 = 0.4 of the way; clamping holds waiting rows at 0 and
    // finished ones at 1.
    const double t = std::clamp((elapsedMs - i * kEntranceStepMs) / kEntranceMs, 0.0, 1.0);
    at->second->setEntering(isEntering() ? t : 1.0);
  }
}
