/*
 * Builds the history page as one of several widget trees and keeps it in step with
 * HistoryController and SettingsController. A Shape (roomy or not, two columns or not, empty or
 * not) picks the tree: _arrange builds it, and _refresh fills it in, calling _arrange again
 * whenever the shape no longer matches. While the page is muted, changes only set a flag, which
 * event() acts on at unmuting. Tiles, menu, swipes and the pane's buttons all lead to _delete,
 * which goes through the controller, so that the page is updated by notification rather than by
 * hand.
 */
#include "app/features/history/history_screen.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QDynamicPropertyChangeEvent>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/controller_scope.h"
#include "app/core/clock_style.h"
#include "app/core/csv_export.h"
#include "app/core/csv_file.h"
#include "app/core/error_hooks.h"
#include "app/core/frame_pacing.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/action_button.h"
#include "app/elements/app_dialog.h"
#include "app/elements/app_message.h"
#include "app/elements/glass_card.h"
#include "app/elements/value_switcher.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/history/history_controller.h"
#include "app/features/history/history_parts.h"
#include "app/features/history/history_tile.h"
#include "app/features/history/result_details.h"
#include "app/features/history/tile_list.h"
#include "app/features/share/share_dialog.h"

// Holds one element outside any layout so that it can rise into place: it is as tall as the element
// and, part-way through, draws it lower and fainter.
class RisingHolder : public QWidget {
 public:
  // Takes the child over as its own and stands in for it in the parent layout. The height is fixed
  // but depends on the width, so wrapped content gets the room it needs; the animation runs from 0
  // (lowest, invisible) to 1 (in place).
  explicit RisingHolder(QWidget* child) : child(child) {
    child->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rise.setDuration(HistoryScreen::kAveragesMs);
    rise.setStartValue(0.0);
    rise.setEndValue(1.0);
    rise.setEasingCurve(QEasingCurve::OutCubic);
    connect(&rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _set(v.toDouble()); });
  }

  // With reduced motion it returns before touching anything, and the child stays in place because
  // `shown` starts at 1. Otherwise the start position is set before the animation begins, so the
  // child isn't painted at rest first.
  void play() {
    if (FramePacing::reducedMotion()) return;
    _set(0);
    rise.start();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
  }
  // The width is 0 or unset before the first layout pass, so the height is asked for at least 1
  // pixel.
  QSize sizeHint() const override { return {child->sizeHint().width(), heightForWidth(std::max(1, width()))}; }

 protected:
  void resizeEvent(QResizeEvent*) override { _place(); }

 private:
  // The opacity effect exists only during the rise: it is made on the first step below 1, reused
  // on later ones and removed at 1. Removing it also deletes it, as the child owns it, and spares
  // the child being painted through an offscreen buffer from then on.
  void _set(double t) {
    shown = t;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
    if (t >= 1) {
      child->setGraphicsEffect(nullptr);
    } else {
      if (!effect) child->setGraphicsEffect(effect = new QGraphicsOpacityEffect(child));
      effect->setOpacity(t);
    }
    _place();
  }
  void _place() {
    // At a height of 200 the child starts 0.15 * 200 = 30 pixels down, and is 15 down when the
    // eased value is 0.5. It keeps its full height, so the holder clips that much off its lower
    // edge meanwhile.
    const int drop = int(std::lround((1 - shown) * HistoryScreen::kAveragesRise * height()));
    child->setGeometry(0, drop, width(), height());
  }

  QWidget* child;
  double shown = 1;
  QVariantAnimation rise;
};

namespace {

// The returned area owns `page` and gives it the viewport's width. With no horizontal bar, content
// has to wrap or shrink to that width, since what sticks out can't be scrolled to.
QScrollArea* scrollArea(QWidget* page) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  page->setAutoFillBackground(false);
  scroll->setWidget(page);
  return scroll;
}

// Installs the layout on `owner`, so widgets added to it later become children of `owner`. Margins
// and spacing are set explicitly, replacing the style's defaults.
QVBoxLayout* column(QWidget* owner, QMargins margins = {}, int spacing = 0) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

QString testsWord(qsizetype count) { return count == 1 ? QStringLiteral("test") : QStringLiteral("tests"); }

}  // namespace

// `outer` must exist before _arrange, which adds the page to it. Building the page here means
// `clear` and `exporter` are set by the time a later _refresh uses them without a check.
HistoryScreen::HistoryScreen(QWidget* parent) : QWidget(parent), outer(column(this)) {
  setObjectName(QStringLiteral("history-page"));
  watch<HistoryController>(this, [this] { _onChange(); });
  watch<SettingsController>(this, [this] { _onChange(); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) _reloadIfFront();
  });
  _arrange(_shape());
}

void HistoryScreen::_reloadIfFront() {
  if (!FramePacing::isSubtreeMuted(this)) ErrorHooks::spawn(read<HistoryController>(this).reload());
}

TestUnit HistoryScreen::_unit() const { return read<SettingsController>(this).testUnit(); }

// Computes the shape from the current width and results without changing anything, so callers can
// compare it with `shape` at little cost.
HistoryScreen::Shape HistoryScreen::_shape() const {
  const HistoryController& history = read<HistoryController>(this);
  Shape next;
  next.wide = isRoomyLayout(this);
  const QMargins padding = pagePadding(this);
  // Two columns are judged by the width left inside the padding: with 24 on each side, a 1000 wide
  // page offers 952. They also require `wide`, so the list page never has a pane.
  next.twoColumns = next.wide && fitsTwoColumns(width() - padding.left() - padding.right());
  // An unfinished load doesn't count as empty; otherwise "No tests yet" would show before the
  // stored results arrive.
  next.empty = history.loaded() && history.results().isEmpty();
  return next;
}

std::optional<SpeedTestResult> HistoryScreen::shownResult() const {
  const QList<SpeedTestResult>& results = read<HistoryController>(this).results();
  if (results.isEmpty()) return std::nullopt;
  // Without this check an unset selection would equal the unset id of a result that has none. A
  // selected id no longer in the list falls through to the first result.
  if (selected) {
    for (const SpeedTestResult& r : results)
      if (r.id == selected) return r;
  }
  return results.first();
}

ResultDetails* HistoryScreen::details() const {
  return paneDetails ? qobject_cast<ResultDetails*>(paneDetails->content()) : nullptr;
}

// The shape is stored first because the page builders read `shape.empty` and _makeTile reads
// `twoColumns`. The closing _refresh fills the new page; it finds the same shape and so doesn't
// arrange again, unless the shape has changed in the meantime. `selected` is left alone, so a
// choice survives a change of layout.
void HistoryScreen::_arrange(Shape next) {
  shape = next;
  wide = next.wide;
  twoColumns = next.twoColumns;
  // The old page goes later: the change may come from a press on one of its own buttons.
  if (page) {
    outer->removeWidget(page);
    page->hide();
    page->deleteLater();
  }
  // These point into the old page, which is about to be deleted. Each builder sets only the ones
  // its page has, and the null ones tell _refresh, _select and _showPane what to skip.
  clear = nullptr;
  exporter = nullptr;
  averagesCard = nullptr;
  averagesHolder = nullptr;
  tileList = nullptr;
  empty = nullptr;
  pane = nullptr;
  paneDetails = nullptr;
  paneActions = nullptr;
  paneShows.reset();
  page = wide ? _widePage(twoColumns) : _listPage();
  outer->addWidget(page);
  _refresh();
}

QWidget* HistoryScreen::_header(bool wideHeader) {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new WordWrapText(tr("History"), Theme::of(this).textTheme.headlineSmall), 1);
  // The narrow header shows the icon alone, so the tooltip and accessible name below carry the
  // words.
  clear = wideHeader ? new ActionButton(ActionButton::Kind::text, QStringLiteral("trash"), tr("Clear history"))
                     : new ActionButton(ActionButton::Kind::text, QStringLiteral("trash"), QString());
  clear->setToolTip(tr("Clear history"));
  clear->setAccessibleName(tr("Clear history"));
  connect(clear, &QPushButton::clicked, this, [this] { ErrorHooks::spawn(_confirmClear()); });
  // An icon alone, as on the Data Usage page: a second labelled button would make the header, at a large
  // text size, wider than a narrow window.
  exporter = new ActionButton(ActionButton::Kind::text, QStringLiteral("download"), QString());
  exporter->setToolTip(tr("Export CSV…"));
  exporter->setAccessibleName(tr("Export CSV…"));
  exporter->setAccessibleDescription(tr("Saves every test as a CSV file"));
  connect(exporter, &QPushButton::clicked, this, [this] { _exportCsv(); });
  row->addWidget(exporter, 0, Qt::AlignVCenter);
  row->addWidget(clear, 0, Qt::AlignVCenter);
  return header;
}

// Everything, header included, sits in a single scroll area and moves together. The scroll area is
// made before the tiles because TileList takes it as an argument.
QWidget* HistoryScreen::_listPage() {
  auto* content = new QWidget;
  auto* layout = column(content, pagePadding(this), 0);
  layout->addWidget(_header(false));
  layout->addSpacing(kHeaderGap);
  auto* scroll = scrollArea(content);
  if (shape.empty) {
    empty = new Empty(this);
    layout->addWidget(empty, 1);
    return scroll;
  }
  averagesCard = new Averages;
  averagesHolder = new RisingHolder(averagesCard);
  layout->addWidget(averagesHolder);
  layout->addSpacing(TileList::kGap);
  tileList = new TileList(
      scroll, [this](const SpeedTestResult& r) { return _makeTile(r); }, true);
  // Swipes are connected only on this page; the wide page deletes through the tile's menu, its
  // deleteRequested signal or the pane.
  connect(tileList, &TileList::swiped, this, &HistoryScreen::_delete);
  layout->addWidget(tileList);
  layout->addStretch(1);
  return scroll;
}

// The header stays put while the list and the pane each scroll on their own. The bottom padding is
// dropped so that both columns reach the lower edge, and the end gap is placed inside the scrolled
// content instead.
QWidget* HistoryScreen::_widePage(bool withPane) {
  auto* content = new QWidget;
  QMargins padding = pagePadding(this);
  padding.setBottom(0);
  auto* layout = column(content, padding, 0);
  layout->addWidget(_header(true));
  layout->addSpacing(kHeaderGap);
  if (shape.empty) {
    empty = new Empty(this);
    layout->addWidget(empty, 1);
    return content;
  }
  auto* listColumn = new QWidget;
  auto* listLayout = column(listColumn, {}, 0);
  auto* listScroll = scrollArea(listColumn);
  averagesCard = new Averages;
  listLayout->addWidget(averagesCard);
  listLayout->addSpacing(14);
  tileList = new TileList(
      listScroll, [this](const SpeedTestResult& r) { return _makeTile(r); }, false);
  listLayout->addWidget(tileList);
  listLayout->addSpacing(kEndGap);
  listLayout->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(kColumnGap);
  // The stretch factors share out what the gap leaves: of 924 pixels, 924 - 24 = 900 are split 5 :
  // 4 into 500 and 400, as long as the minimum widths allow it. When the pane is hidden the list
  // gets all of it.
  columns->addWidget(listScroll, kListPart);
  if (withPane) {
    auto* paneColumn = new QWidget;
    auto* paneLayout = column(paneColumn, {}, 12);
    paneDetails = new ValueSwitcher(kDetailsFadeMs);
    auto* card = new GlassCard(paneDetails, {20, 20, 20, 20}, 24);
    paneLayout->addWidget(card);
    paneActions = new PaneActions;
    paneLayout->addWidget(paneActions);
    paneLayout->addSpacing(kEndGap - 12);
    paneLayout->addStretch(1);
    pane = scrollArea(paneColumn);
    columns->addWidget(pane, kDetailsPart);
  }
  layout->addLayout(columns, 1);
  return content;
}

// TileList calls this for the tiles it needs. The handlers capture the result by value, because
// the controller's list may change while the tile lives. Only in two columns is a tile marked as
// shown, since elsewhere no pane displays it.
HistoryTile* HistoryScreen::_makeTile(const SpeedTestResult& result) {
  const bool isShown = twoColumns && shownResult() && shownResult()->id == result.id;
  auto* tile = new HistoryTile(
      result, _unit(), [this, result] { _tap(result); }, isShown);
  connect(tile, &HistoryTile::menuRequested, this, [this, result](QPoint at) { _openMenu(result, at); });
  connect(tile, &HistoryTile::deleteRequested, this, [this, result] { _delete(result); });
  return tile;
}

void HistoryScreen::_tap(const SpeedTestResult& result) {
  // A result without an id can't be selected, so it opens the sheet even beside a pane.
  if (twoColumns && result.id) {
    _select(*result.id);
    return;
  }
  _showDetails(result);
}

// Existing tiles are re-marked in place, without rebuilding the list. On the empty page the id is
// just remembered.
void HistoryScreen::_select(qint64 id) {
  selected = id;
  if (!tileList) return;
  for (HistoryTile* tile : tileList->tiles()) tile->setSelected(tile->result().id == id);
  _showPane();
}

void HistoryScreen::_onChange() {
  if (FramePacing::isSubtreeMuted(this)) {
    stale = true;
    return;
  }
  _refresh();
}

// A changed shape hands over to _arrange, which calls back here once the new page stands, so
// nothing is left to do after it. Deleting the last result, for example, turns `empty` true and
// swaps the list for the empty page.
void HistoryScreen::_refresh() {
  stale = false;
  if (_shape() != shape) {
    _arrange(_shape());
    return;
  }
  const HistoryController& history = read<HistoryController>(this);
  const TestUnit unit = _unit();
  clear->setVisible(!history.results().isEmpty());
  exporter->setVisible(!history.results().isEmpty());
  if (averagesCard) averagesCard->setValues(history, unit);
  if (tileList) tileList->setResults(history.results(), unit);
  _showPane();
}

void HistoryScreen::_showPane() {
  if (!paneDetails) return;
  const std::optional<SpeedTestResult> shown = shownResult();
  // This hides the pane while the results are still loading, when the two-column page already
  // exists but has nothing to show.
  pane->setVisible(shown.has_value());
  if (!shown) return;
  const TestUnit unit = _unit();
  // The pane is rebuilt for a new result or unit; the same result keeps its details in place.
  const QVariant key = QStringLiteral("%1/%2").arg(shown->id.value_or(-1)).arg(int(unit));
  paneDetails->setContent(key, new ResultDetails(*shown, unit));
  if (paneShows == shown->id && paneActions->hasButtons()) return;
  paneShows = shown->id;
  auto* remove = new ActionButton(ActionButton::Kind::text, QStringLiteral("trash"), tr("Delete this test"));
  remove->setForeground(Theme::of(this).colorScheme.error);
  connect(remove, &QPushButton::clicked, this, [this, result = *shown] { _delete(result); });
  paneActions->setButtons({new ShareButton(*shown, unit, false), remove});
}

// Position and focus are read before the removal, because afterwards the result may be gone from
// the list and its tile with it.
void HistoryScreen::_delete(const SpeedTestResult& result) {
  HistoryController& history = read<HistoryController>(this);
  // Focus moves on to the next tile when the deleted one had it.
  const QList<SpeedTestResult>& before = history.results();
  const qsizetype at = std::find(before.begin(), before.end(), result) - before.begin();
  const bool hadFocus =
      tileList && result.id && tileList->tileFor(*result.id) && tileList->tileFor(*result.id)->hasFocus();
  ErrorHooks::spawn(history.remove(result));
  selected.reset();
  // The row after the deleted one moves up to its index, so `at` is already the next tile;
  // deleting the last of five (index 4) is clamped to 3. `tileList` is checked again because the
  // removal can lead to _arrange, which may have cleared it.
  if (hadFocus && tileList) tileList->focusRow(std::min(at, history.results().size() - 1));
  // The message can outlast the controller, so Undo goes through a guarded pointer and does
  // nothing once the controller is gone.
  QPointer<HistoryController> owner = &history;
  showAppMessage(this, tr("Test deleted"), MessageAction{tr("Undo"), [owner, result] {
                                                           if (owner) ErrorHooks::spawn(owner->restore(result));
                                                         }});
}

// The count in the question is taken before asking, while the clearing applies to whatever is
// stored when the answer comes. Any answer but yes leaves the results untouched.
QCoro::Task<> HistoryScreen::_confirmClear() {
  HistoryController& history = read<HistoryController>(this);
  const qsizetype count = history.results().size();
  const QString message = tr("This permanently deletes %1 saved %2 from this device.").arg(count).arg(testsWord(count));
  QCoro::Task<bool> asking =
      showConfirmDialog(this, tr("Clear history"), QStringLiteral("trash"), message, tr("Clear all history?"), true);
  if (co_await std::move(asking)) co_await history.clear();
}

bool HistoryScreen::_exportCsv() {
  const QList<SpeedTestResult>& results = read<HistoryController>(this).results();
  if (results.isEmpty()) return false;
  return CsvFile::save(this, csv::resultsFileName(), csv::results(results));
}

void HistoryScreen::_showDetails(const SpeedTestResult& result) { new DetailsSheet(this, result, _unit()); }

void HistoryScreen::_openMenu(const SpeedTestResult& result, QPoint globalPosition) {
  if (twoColumns && result.id) _select(*result.id);
  const Theme& theme = Theme::of(this);
  // popup() returns at once, so the menu lives on the heap and deletes itself on closing, and its
  // handler holds a copy of the result.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("history-tile-menu"));
  menu->setPalette(theme.palette);
  menu->setFont(theme.textTheme.bodyMedium.font(font(), userTextScale()));
  menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 20px; }").arg(kMenuItemHeight - 2));
  menu->setAccessibleName(tr("Test menu"));
  // Each action carries an untranslated key as its data, which _onMenuChoice compares, so labels
  // can be translated or reworded freely. A new entry needs a branch there too, as unknown keys
  // are ignored.
  const auto add = [&](const QString& label, const QString& value) {
    QAction* action = menu->addAction(label);
    action->setData(value);
  };
  add(tr("Copy result"), QStringLiteral("copy"));
  add(tr("Share result…"), QStringLiteral("share"));
  menu->addSeparator();
  add(tr("Delete this test"), QStringLiteral("delete"));
  connect(menu, &QMenu::triggered, this,
          [this, result](QAction* action) { _onMenuChoice(result, action->data().toString()); });
  menu->popup(globalPosition);
}

void HistoryScreen::_onMenuChoice(const SpeedTestResult& result, const QString& value) {
  if (value == QLatin1String("copy")) {
    QGuiApplication::clipboard()->setText(resultAsText(result, _unit(), systemUses24HourClock()));
    showAppMessage(this, tr("Result copied"));
  } else if (value == QLatin1String("share")) {
    showShareResult(this, result, _unit());
  } else if (value == QLatin1String("delete")) {
    _delete(result);
  }
}

// The page is rebuilt only when a resize crosses a shape limit; in between, the layouts just
// stretch it.
void HistoryScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_shape() != shape) _arrange(_shape());
}

void HistoryScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The entrance plays once, at the first show that finds the narrow list. A first show on a wide
  // or empty page doesn't use it up. `averagesHolder` needs no check, as the list page creates it
  // together with `tileList`.
  if (entered || wide || !tileList) return;
  entered = true;
  averagesHolder->play();
  tileList->playEntrance();
}

bool HistoryScreen::event(QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == FramePacing::kMutedProperty) {
    // This event comes for muting as well as unmuting, and while muted both calls do nothing. On
    // unmuting, changes already known are shown first, then a reload looks for newer ones.
    if (stale && !FramePacing::isSubtreeMuted(this)) _refresh();
    _reloadIfFront();
  }
  return QWidget::event(event);
}
