/*
 * Builds the usage page and keeps it in step with the current query, the loaded buckets and the
 * user's choices. A change of period goes through _setQuery() to _load(), which fetches the days,
 * buckets them and ends in _render(); a change of filter, view or selected bar sets a field and
 * renders straight away. _render() hands the whole state to the child widgets, so other code need
 * not update them piecemeal. _arrange() moves the same widgets between layouts, and the refresh
 * timer runs only while the page is in front. Each coroutine here checks after its await that the
 * screen still exists.
 */
#include "app/features/usage/usage_screen.h"

#include <algorithm>
#include <cmath>

#include <QDynamicPropertyChangeEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/controller_scope.h"
#include "app/core/app_log.h"
#include "app/core/csv_export.h"
#include "app/core/csv_file.h"
#include "app/core/error_hooks.h"
#include "app/core/frame_pacing.h"
#include "app/core/meter_channel.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/icon_button.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/live/live_controller.h"
#include "app/features/share/share_dialog.h"
#include "app/features/usage/date_range_picker.h"
#include "app/features/usage/plan_line.h"
#include "app/features/usage/usage_chart_card.h"
#include "app/features/usage/usage_controls.h"
#include "app/features/usage/usage_period_table.h"
#include "app/features/usage/usage_summary.h"

UsageScreen::UsageScreen(QWidget* parent)
    : QWidget(parent),
      currentQuery(UsageQuery::initial()),
      scroll(new QScrollArea(this)),
      header(new QWidget(this)),
      share(new IconButton(QStringLiteral("share"), tr("Share"))),
      exporter(new IconButton(QStringLiteral("download"), tr("Export CSV…"))),
      toggle(new ViewToggle),
      chips(new PeriodChips(this)),
      nav(new PeriodNavigator(this)),
      filters(new NetFilterChips(this)),
      summary(new SummaryCard(this)),
      contentBox(new QWidget(this)),
      contentLayout(new QVBoxLayout(contentBox)),
      spinner(new UsageSpinner),
      chartPanel(new UsageChartCard([this](int bar) { _select(bar); })),
      tablePanel(new UsagePeriodTable),
      contentFade(new QGraphicsOpacityEffect(contentBox)) {
  setObjectName(QStringLiteral("usage-page"));
  share->setObjectName(QStringLiteral("usage-share"));
  exporter->setObjectName(QStringLiteral("usage-export"));
  exporter->setAccessibleDescription(tr("Saves the usage of the period shown as a CSV file"));
  toggle->setObjectName(QStringLiteral("usage-view"));
  chips->setObjectName(QStringLiteral("usage-periods"));
  nav->setObjectName(QStringLiteral("usage-navigator"));
  filters->setObjectName(QStringLiteral("usage-filters"));
  summary->setObjectName(QStringLiteral("usage-summary"));
  // With an ignored horizontal policy the layout disregards a piece's width hints, so a wide piece
  // cannot push the page past the viewport, where no horizontal scroll bar would reach it.
  for (QWidget* piece : _pieces()) piece->setSizePolicy(QSizePolicy::Ignored, piece->sizePolicy().verticalPolicy());

  connect(share, &QAbstractButton::clicked, this, [this] {
    // The values are read at the click, so the dialog gets the buckets, filter and title of that
    // moment.
    showShareUsage(share, loaded, effectiveFilter(), currentQuery.groupByMonth(), showHotspot(), currentQuery.title());
  });
  connect(exporter, &QAbstractButton::clicked, this, [this] { _exportCsv(); });

  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(8);
  auto* title = new WordWrapText(tr("Data Usage"), Theme::of(this).textTheme.headlineSmall);
  title->setAccessibleName(tr("Data Usage"));
  headerRow->addWidget(title, 1);
  headerRow->addWidget(exporter);
  headerRow->addWidget(share);
  headerRow->addWidget(toggle);

  spinner->setFixedHeight(kSpinnerHeight);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* page :
       {static_cast<QWidget*>(spinner), static_cast<QWidget*>(chartPanel), static_cast<QWidget*>(tablePanel)}) {
    contentLayout->addWidget(page);
    // All three pages start hidden; _showContent() then shows one at a time.
    page->hide();
  }
  // The effect is enabled only during a fade. While disabled, the content paints directly instead
  // of through an offscreen pixmap.
  contentFade->setEnabled(false);
  contentBox->setGraphicsEffect(contentFade);
  contentSwitch.setStartValue(0.0);
  contentSwitch.setEndValue(1.0);
  contentSwitch.setDuration(kContentFadeMs);
  contentSwitch.setEasingCurve(QEasingCurve::OutCubic);
  connect(&contentSwitch, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { contentFade->setOpacity(value.toDouble()); });
  connect(&contentSwitch, &QVariantAnimation::finished, this, [this] { contentFade->setEnabled(false); });

  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Wheel events reach a scroll area through its viewport, so eventFilter() has to sit there.
  scroll->viewport()->installEventFilter(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  connect(chips, &PeriodChips::picked, this, [this](UsagePeriod period) {
    // Custom changes nothing yet: the query stays as it is until the picker returns a range.
    if (period == UsagePeriod::custom)
      ErrorHooks::spawn(_pickCustom());
    else
      _setQuery(currentQuery.withPeriod(period));
  });
  connect(nav, &PeriodNavigator::stepped, this, [this](int by) { _setQuery(currentQuery.step(by)); });
  connect(nav, &PeriodNavigator::pickRange, this, [this] { ErrorHooks::spawn(_pickCustom()); });
  connect(filters, &NetFilterChips::picked, this, &UsageScreen::setFilter);
  connect(toggle, &ViewToggle::picked, this,
          [this](bool table) { setView(table ? UsageView::table : UsageView::chart); });
  connect(&refreshTimer, &QTimer::timeout, this, [this] { _refresh(); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && _isFront()) _refresh();
  });
  refreshTimer.setInterval(kRefreshMs);

  // Comes first because it creates pageLayout, which resizeEvent() uses without a null check.
  _arrange(_currentLayout());
  ErrorHooks::spawn(_load());
  ErrorHooks::spawn(_askHasMobile());
  // Passing true starts the timer without a refresh, since _load() above has already asked for the
  // data.
  _followVisibility(true);
}

UsageScreen::~UsageScreen() { refreshTimer.stop(); }

// ---- Layout

int UsageScreen::sideColumnWidth(int contentWidth) {
  return std::clamp(int(std::lround(contentWidth * kSideShare)), kSideMin, kSideMax);
}

UsageLayout UsageScreen::layoutFor(QSize window, int contentWidth, double textScale) {
  if (!isRoomyLayout(window)) return UsageLayout::compact;
  // The width left for the content beside the side column. The minimum grows with the text scale,
  // so larger text can bring back one column in a window of the same size.
  const double beside = contentWidth - sideColumnWidth(contentWidth) - kColumnGap;
  if (fitsTwoColumns(contentWidth, textScale) && textScale * kContentMin <= beside) return UsageLayout::twoColumns;
  return UsageLayout::oneColumn;
}

UsageLayout UsageScreen::_currentLayout() const {
  // The window's size decides between compact and roomy, but columns are measured on this page's
  // own width without its padding.
  const QMargins padding = pagePadding(this);
  return layoutFor(window()->size(), width() - padding.left() - padding.right(), userTextScale());
}

QList<QWidget*> UsageScreen::_pieces() const { return {header, chips, nav, filters, summary, contentBox}; }

void UsageScreen::_arrange(UsageLayout kind) {
  // The entrance works on the sections, which are about to be moved and listed anew.
  entrance.stop();
  layoutNow = kind;
  for (QWidget* piece : _pieces()) {
    // Takes each piece out of the old page. setWidget() below deletes that page with all its
    // children, and the pieces must outlive it.
    piece->setParent(this);
    piece->hide();
  }
  auto* page = new QWidget;
  pageLayout = new QVBoxLayout(page);
  pageLayout->setSpacing(kSectionGap);
  pageLayout->setContentsMargins(pagePadding(this));
  pageLayout->addWidget(header);
  const QList<QWidget*> controls{chips, nav, filters, summary};
  if (kind == UsageLayout::twoColumns) {
    auto* side = new QVBoxLayout;
    side->setSpacing(kSectionGap);
    for (QWidget* piece : controls) side->addWidget(piece, 0, Qt::AlignTop);
    side->addStretch();
    auto* sideBox = new QWidget;
    sideBox->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    const QMargins padding = pagePadding(this);
    // resizeEvent() finds this box again as the parent of the chips, so the chips must stay its
    // direct child.
    sideBox->setFixedWidth(sideColumnWidth(width() - padding.left() - padding.right()));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(kColumnGap);
    columns->addWidget(sideBox, 0);
    columns->addWidget(contentBox, 1, Qt::AlignTop);
    pageLayout->addLayout(columns);
  } else {
    for (QWidget* piece : controls) pageLayout->addWidget(piece);
    pageLayout->addWidget(contentBox);
  }
  pageLayout->addStretch();
  sections = {header};
  sections += controls;
  sections.append(contentBox);
  for (QWidget* piece : _pieces()) piece->show();
  // The page needs its layout before this call, or the scroll area would not size it properly.
  scroll->setWidget(page);
  // Has to follow setWidget(), which switches background filling on.
  page->setAutoFillBackground(false);
  chartPanel->setChartHeight(kind == UsageLayout::twoColumns  ? kTwoColumnChart
                             : kind == UsageLayout::oneColumn ? kOneColumnChart
                                                              : kCompactChart);
  _render();
}

void UsageScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const UsageLayout kind = _currentLayout();
  // Another layout kind needs a full rebuild. Within the same kind only the padding and the side
  // column's width follow the new size.
  if (kind != layoutNow) {
    _arrange(kind);
    return;
  }
  pageLayout->setContentsMargins(pagePadding(this));
  if (kind == UsageLayout::twoColumns) {
    const QMargins padding = pagePadding(this);
    chips->parentWidget()->setFixedWidth(sideColumnWidth(width() - padding.left() - padding.right()));
  }
}

void UsageScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (entered) return;
  // Set even under reduced motion, so a later show does not play the entrance after all.
  entered = true;
  if (!FramePacing::reducedMotion()) entrance.play(sections);
}

// ---- Visibility and refreshes

bool UsageScreen::_isFront() const { return !FramePacing::isSubtreeMuted(this); }

// Keeps the timer running only while the page is in front. Coming back refreshes at once, because
// no ticks arrived in the meantime.
void UsageScreen::_followVisibility(bool firstSetUp) {
  refreshTimer.stop();
  front = _isFront();
  if (!front) return;
  refreshTimer.start();
  if (!firstSetUp) _refresh();
}

bool UsageScreen::event(QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == FramePacing::kMutedProperty) {
    // Acts only when the state really flips; otherwise a repeated property change would cause
    // another load.
    if (_isFront() != front) _followVisibility(false);
  } else if (event->type() == QEvent::PaletteChange) {
    _render();
  }
  return QWidget::event(event);
}

// A desktop has no pull gesture; turning the wheel on past the top of the compact list stands in for it.
bool UsageScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched != scroll->viewport() || event->type() != QEvent::Wheel || layoutNow != UsageLayout::compact)
    return false;
  const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
  const bool atTop = scroll->verticalScrollBar()->value() == scroll->verticalScrollBar()->minimum();
  // Adds up upward turns made at the top; a downward turn or any position below the top starts
  // again from zero. An ordinary wheel notch is 120, so two notches in a row make 240.
  pulled = atTop && dy > 0 ? pulled + dy : 0;
  if (pulled >= kPullToRefresh) {
    pulled = 0;
    ErrorHooks::spawn(_load());
  }
  // The event is never consumed, so the list scrolls as usual.
  return false;
}

// ---- Loads

QCoro::Task<> UsageScreen::_load(bool quiet) {
  // Each load takes the next number, and only the newest may store its result. After two quick
  // steps, a slow first reply thus cannot overwrite the second period.
  const int mine = ++generation;
  // A quiet load leaves the loading flag alone, so the share and export buttons stay usable while
  // it runs.
  if (!quiet) {
    loading = true;
    _render();
  }
  // A copy, so that the range, the buckets and the title all describe the same query even if
  // currentQuery changes during the await.
  const UsageQuery asked = currentQuery;
  const DateRange range = asked.range();
  QPointer<UsageScreen> self(this);
  std::vector<DailyUsage> days;
  // After a malformed reply the list stays empty, and bucketize() still returns the period's
  // buckets, all at zero.
  try {
    days = co_await MeterChannel::usage(range.start, range.end);
  } catch (const MalformedReply& error) {
    AppLog::instance().w(QStringLiteral("Usage unreadable: %1").arg(QString::fromUtf8(error.what())));
  }
  // The pointer is tested first, because generation is a member and cannot be read once the screen
  // is gone.
  if (!self || mine != generation) co_return;
  std::vector<UsageBucket> next = bucketize(days, asked);
  // Has to be replaced before the check below, since selected() searches these buckets.
  loaded = std::move(next);
  // A quiet reload keeps the selected day or month while it is still shown; after a roll into a new
  // week or month another bucket at the same place would be a different day.
  if (!quiet || !selected()) selectedStart.reset();
  // Set together with the buckets, not with the query, so that title and figures match while
  // another period is loading.
  loadedTitle = asked.title();
  loading = false;
  _render();
}

void UsageScreen::_refresh() { _refresh(QDateTime::currentDateTime()); }

void UsageScreen::_refresh(const QDateTime& now) {
  // Rolling comes before the load so that the new range is asked for: a week anchored on today, 9
  // March, becomes 4 to 10 March after midnight.
  currentQuery = currentQuery.rolledTo(now);
  ErrorHooks::spawn(_load(true));
}

void UsageScreen::_setQuery(UsageQuery query) {
  currentQuery = std::move(query);
  ErrorHooks::spawn(_load());
}

QCoro::Task<> UsageScreen::_pickCustom() {
  const QDate today = QDate::currentDate();
  // The earliest day handed to the picker: at any time in 2025 it is 1 January 2020.
  const QDate first(today.year() - 5, 1, 1);
  // A range kept from earlier is passed on only while custom is the period shown.
  const std::optional<DateRange> initial =
      currentQuery.period() == UsagePeriod::custom ? currentQuery.custom() : std::nullopt;
  QPointer<UsageScreen> self(this);
  const std::optional<DateRange> picked = co_await pickDateRange(this, first, today, initial);
  if (!self) co_return;
  if (picked) {
    _setQuery(currentQuery.withCustom(*picked));
  } else {
    _render();  // the chips show the period that stays
  }
}

QCoro::Task<> UsageScreen::_askHasMobile() {
  QPointer<UsageScreen> self(this);
  const bool answer = co_await MeterChannel::hasMobileData();
  if (!self || answer == hostHasMobile) co_return;
  hostHasMobile = answer;
  _render();
}

// ---- Choices

std::optional<int> UsageScreen::selected() const {
  // The selection is kept as a date and turned into a place on demand, so it follows its day when
  // the buckets shift: 5 March is bar 2 in the week from 3 March and bar 1 in the week from 4
  // March.
  if (!selectedStart) return std::nullopt;
  const auto at = std::find_if(loaded.begin(), loaded.end(),
                               [&](const UsageBucket& bucket) { return bucket.start == *selectedStart; });
  if (at == loaded.end()) return std::nullopt;
  return int(at - loaded.begin());
}

void UsageScreen::_select(int bar) {
  if (bar < 0 || std::size_t(bar) >= loaded.size()) return;
  const QDate start = loaded[std::size_t(bar)].start;
  // Picking the selected bar again clears the selection.
  selectedStart = selectedStart == start ? std::nullopt : std::optional<QDate>(start);
  _render();
}

void UsageScreen::setFilter(NetFilter filter) {
  chosenFilter = filter;
  _render();
}

void UsageScreen::setView(UsageView view) {
  currentView = view;
  _render();
}

bool UsageScreen::showHotspot() const {
  std::int64_t mobile = 0;
  for (const UsageBucket& bucket : loaded) mobile += bucket.total(NetFilter::mobile);
  // A single byte of mobile traffic in the loaded buckets is enough, even if the host reports no
  // mobile data. The answer can therefore differ from period to period.
  return hostHasMobile || mobile >= 1;
}

// Without the hotspot the filter chips are hidden, so an earlier choice could not be undone. It is
// ignored here but kept in chosenFilter, and applies again once the hotspot is shown.
NetFilter UsageScreen::effectiveFilter() const { return showHotspot() ? chosenFilter : NetFilter::all; }

// ---- Export

namespace {

// The buckets as CSV rows; the kind of network that the filter leaves out stays empty.
std::vector<csv::UsageRow> usageRows(const std::vector<UsageBucket>& buckets, NetFilter filter) {
  std::vector<csv::UsageRow> rows;
  rows.reserve(buckets.size());
  for (const UsageBucket& b : buckets) {
    csv::UsageRow row;
    row.period = b.start.toString(b.monthly ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd"));
    if (filter != NetFilter::mobile) {
      row.wifiRx = b.wifiRx;
      row.wifiTx = b.wifiTx;
    }
    if (filter != NetFilter::wifi) {
      row.mobileRx = b.mobileRx;
      row.mobileTx = b.mobileTx;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

bool UsageScreen::_exportCsv() {
  // During a full load currentQuery is already the new period while loaded may still hold the old
  // one, so the file name and the rows would disagree.
  if (loading || loaded.empty()) return false;
  const DateRange range = currentQuery.range();
  // bucketize() gives all buckets the same flag, so the first one answers for all; the check above
  // guarantees that it exists.
  const bool months = loaded.front().monthly;
  return CsvFile::save(
      this, csv::usageFileName(range.start, range.end),
      csv::usage(months ? QStringLiteral("month") : QStringLiteral("day"), usageRows(loaded, effectiveFilter())));
}

// ---- Rendering

void UsageScreen::_render() {
  const bool hotspot = showHotspot();
  const NetFilter filter = effectiveFilter();
  chips->setPeriod(currentQuery.period());
  nav->setQuery(currentQuery);
  filters->setVisible(hotspot);
  // Gets the user's choice rather than the effective filter, so the chips still show it when they
  // reappear.
  filters->setFilter(chosenFilter);
  toggle->setTable(currentView == UsageView::table);
  share->setEnabled(!loading && !loaded.empty());
  exporter->setEnabled(!loading && !loaded.empty());

  UsageSummary totals;
  totals.showHotspot = hotspot;
  totals.hideMobile = filter == NetFilter::wifi;
  totals.hideWifi = filter == NetFilter::mobile;
  // The mobile and Wi-Fi sums ignore the filter, while download, upload and total follow it. With
  // 100 mobile and 300 Wi-Fi bytes under the Wi-Fi filter, total is 300 and mobile stays 100,
  // marked as hidden.
  for (const UsageBucket& bucket : loaded) {
    totals.mobile += double(bucket.total(NetFilter::mobile));
    totals.wifi += double(bucket.total(NetFilter::wifi));
    totals.download += double(bucket.received(filter));
    totals.upload += double(bucket.sent(filter));
    totals.total += double(bucket.total(filter));
  }
  totals.average = averagePerBucket(loaded, filter);
  totals.monthly = currentQuery.groupByMonth();
  // The count-up restarts when the bars of another period, or another filter, are shown.
  totals.key = loadedTitle + u'/' + QString::number(int(filter));
  summary->setSummary(totals);

  UsageBarChart::Inputs inputs;
  inputs.buckets = loaded;
  inputs.filter = filter;
  inputs.stacked = hotspot;
  inputs.selected = selected();
  inputs.week = currentQuery.period() == UsagePeriod::week;
  inputs.planPerDay = _planPerDay();
  chartPanel->setInputs(inputs, hotspot);
  // Because the title is that of the loaded buckets, the table resets its sorting when new data
  // arrives, not when the query changes.
  tablePanel->setInputs({loaded, filter, hotspot, currentQuery.today(), loadedTitle});
  _showContent();
}

void UsageScreen::_showContent() {
  // The spinner appears only while nothing has been loaded yet. Later loads leave the previous
  // content in place until the reply comes.
  QWidget* wanted = loading && loaded.empty()         ? static_cast<QWidget*>(spinner)
                    : currentView == UsageView::table ? static_cast<QWidget*>(tablePanel)
                                                      : static_cast<QWidget*>(chartPanel);
  // _render() runs often, and without this return each run would start the fade again.
  if (shownContent == wanted) return;
  // Hidden pages take no room, so the content is as tall as what it shows.
  const bool first = shownContent == nullptr;
  if (shownContent) shownContent->hide();
  wanted->show();
  shownContent = wanted;
  if (first || FramePacing::reducedMotion()) return;
  // Opacity drops to zero before the effect is enabled, so the new page never flashes at full
  // strength.
  contentFade->setOpacity(0);
  contentFade->setEnabled(true);
  // Makes a running fade start over. A stopped animation does not emit finished, so the effect
  // stays enabled for the new run.
  contentSwitch.stop();
  contentSwitch.start();
}

// The live controller keeps the data plan as the host last checked it.
double UsageScreen::_planPerDay() const {
  ControllerScope* scope = ControllerScope::of(this);
  const LiveController* live = scope ? scope->find<LiveController>() : nullptr;
  // Without a scope or a live controller the chart gets 0 as the plan's daily share.
  return live ? planPerDay(live->plan(), currentQuery) : 0;
}
