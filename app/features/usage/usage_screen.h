#pragma once

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/elements/entrance.h"
#include "app/features/usage/usage_query.h"

class IconButton;
class NetFilterChips;
class PeriodChips;
class PeriodNavigator;
class QGraphicsOpacityEffect;
class QScrollArea;
class QVBoxLayout;
class SummaryCard;
class UsageChartCard;
class UsagePeriodTable;
class UsageSpinner;
class ViewToggle;

enum class UsageView { chart, table };

// How the page is laid out: controls and summary in a side column beside the content; everything in
// one column of a roomy window; or the compact list of a narrow window.
enum class UsageLayout { twoColumns, oneColumn, compact };

// The Data Usage page: the usage the host has metered over a week, a month, a year or a chosen
// range, as a summary with a donut and a legend, and as a bar chart or a table, optionally narrowed
// to the hotspot or to Wi‑Fi and Ethernet. Loads go to the host through MeterChannel; only the newest
// load stores its answer. While the page is in front (its subtree not muted by the shell) it reloads
// quietly every minute, on coming back to it and when the App returns to the foreground.
class UsageScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 60'000;
  static constexpr int kTwoColumnChart = 360;
  static constexpr int kOneColumnChart = 300;
  static constexpr int kCompactChart = 190;
  static constexpr int kSpinnerHeight = 220;
  static constexpr double kSideShare = 0.32;
  static constexpr int kSideMin = 340;
  static constexpr int kSideMax = 400;
  static constexpr int kColumnGap = 24;
  static constexpr int kContentMin = 360;  // × the text scale, beside the side column
  static constexpr int kSectionGap = 16;
  static constexpr int kContentFadeMs = 350;
  static constexpr int kPullToRefresh = 3 * 120;

  explicit UsageScreen(QWidget* parent = nullptr);
  ~UsageScreen() override;

  // The layout for a window of `window` size whose scrolling content is `contentWidth` wide.
  static UsageLayout layoutFor(QSize window, int contentWidth, double textScale);
  static int sideColumnWidth(int contentWidth);

  const UsageQuery& query() const { return currentQuery; }
  NetFilter filter() const { return chosenFilter; }
  UsageView view() const { return currentView; }
  const std::vector<UsageBucket>& buckets() const { return loaded; }
  bool isLoading() const { return loading; }
  // The index of the selected bar; the selection follows its bucket's start date across refreshes.
  std::optional<int> selected() const;
  int loadGeneration() const { return generation; }
  bool hostHasMobileData() const { return hostHasMobile; }
  UsageLayout layoutKind() const { return layoutNow; }
  bool isRefreshing() const { return refreshTimer.isActive(); }

  bool showHotspot() const;
  NetFilter effectiveFilter() const;

  QCoro::Task<> _load(bool quiet = false);
  void _refresh();
  // A quiet reload of the period as it is at `now`, which may have moved on to a new day.
  void _refresh(const QDateTime& now);
  void _setQuery(UsageQuery query);
  QCoro::Task<> _pickCustom();
  // A tap on bar `bar`: selects it, or clears the selection when it was selected.
  void _select(int bar);
  void setFilter(NetFilter filter);
  void setView(UsageView view);
  // Saves the period shown as CSV, one row per bucket, with the filter applied; false when nothing was
  // written (cancelled or failed).
  bool _exportCsv();

  PeriodChips* periodChips() const { return chips; }
  PeriodNavigator* navigator() const { return nav; }
  NetFilterChips* filterChips() const { return filters; }
  SummaryCard* summaryCard() const { return summary; }
  UsageChartCard* chartCard() const { return chartPanel; }
  UsagePeriodTable* table() const { return tablePanel; }
  // Opens the usage-share dialog for the period on screen.
  IconButton* shareButton() const { return share; }
  // Saves the period on screen as a CSV file.
  IconButton* exportButton() const { return exporter; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  double _planPerDay() const;
  bool _isFront() const;
  void _followVisibility(bool firstSetUp);
  QCoro::Task<> _askHasMobile();
  UsageLayout _currentLayout() const;
  void _arrange(UsageLayout kind);
  QList<QWidget*> _pieces() const;
  void _render();
  void _showContent();

  UsageQuery currentQuery;
  NetFilter chosenFilter = NetFilter::all;
  UsageView currentView = UsageView::chart;
  std::vector<UsageBucket> loaded;
  QString loadedTitle;  // the title of the period whose buckets are loaded
  bool loading = true;
  std::optional<QDate> selectedStart;  // of the selected bucket
  int generation = 0;
  bool hostHasMobile = false;
  QTimer refreshTimer;
  bool front = false;

  QScrollArea* scroll;
  QWidget* header;
  IconButton* share;
  IconButton* exporter;
  ViewToggle* toggle;
  PeriodChips* chips;
  PeriodNavigator* nav;
  NetFilterChips* filters;
  SummaryCard* summary;
  QWidget* contentBox;
  QVBoxLayout* contentLayout;
  UsageSpinner* spinner;
  UsageChartCard* chartPanel;
  UsagePeriodTable* tablePanel;
  QWidget* shownContent = nullptr;
  QGraphicsOpacityEffect* contentFade;
  QVariantAnimation contentSwitch;
  QVBoxLayout* pageLayout = nullptr;
  QList<QWidget*> sections;
  UsageLayout layoutNow = UsageLayout::compact;
  Entrance entrance;
  bool entered = false;
  int pulled = 0;
};
