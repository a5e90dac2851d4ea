#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/theme/text_style.h"
#include "app/features/usage/chart_scale.h"
#include "app/features/usage/usage_query.h"

class BarStrip;
struct BarsPainter;

// The two stacked segments of one bar, in bytes: the low one drawn at the bottom.
struct BarPair {
  double low = 0;
  double high = 0;

  double total() const { return low + high; }
  bool operator==(const BarPair&) const = default;
};

// Where the plot and the bars of a usage chart lie on its canvas.
struct BarGeometry {
  double plotLeft = 0;
  double plotTop = 0;
  double plotBottom = 0;
  double plotRight = 0;
  double slot = 0;
  double barWidth = 0;

  double centre(int bar) const { return plotLeft + slot * (bar + 0.5); }
  // The y of `value` against the axis top `top`.
  double yOf(double value, double top) const;
};

// The usage screen's bar chart: one bar per day or month, split into two stacked segments (by network
// kind, or by direction), over an axis in binary units that cuts off one outlier, with a dashed
// average line, labels under the bars and a tooltip for the bar under the mouse or keyboard focus.
// New data grows the bars one after another (900 ms); new values for the same bars glide there
// (550 ms). A transparent strip per bar takes clicks, hover and keyboard focus, and names the bar to
// screen readers.
class UsageBarChart : public QWidget {
  Q_OBJECT

 public:
  struct Inputs {
    std::vector<UsageBucket> buckets;
    NetFilter filter = NetFilter::all;
    bool stacked = false;  // split by network kind instead of by direction
    std::optional<int> selected;
    bool week = false;      // weekday initials under the bars
    double planPerDay = 0;  // the data plan's allowance spread over its cycle, bytes per day; 0 for none
  };

  static constexpr int kGrowMs = 900;
  static constexpr int kUpdateMs = 550;
  static constexpr int kTallChart = 300;  // from this height on the axis aims at 4 lines, else 3
  static constexpr double kMaxTextScale = 1.5;
  static constexpr double kAxisSize = 10;
  static constexpr double kValueSize = 10.5;
  static constexpr double kTipSize = 11.5;

  explicit UsageBarChart(std::function<void(int)> onSelect, QWidget* parent = nullptr);
  ~UsageBarChart() override;

  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return in; }

  // The bar pairs the inputs ask for.
  static std::vector<BarPair> _targets(const Inputs& inputs);
  // The text under each bar; empty for bars left unlabelled.
  static QStringList _labels(const Inputs& inputs);

  const ChartScale& scale() const { return axis; }
  BarGeometry geometry() const { return geo; }
  double average() const { return mean; }
  std::optional<int> busiest() const { return busiestBar; }
  std::optional<int> hovered() const { return hoveredBar; }
  double controllerValue() const { return t; }
  int animationMs() const { return controller.duration(); }
  bool isAnimating() const { return controller.state() == QAbstractAnimation::Running; }
  double shownTop() const;
  std::vector<BarPair> frameValues() const;
  // The accessible text of the whole chart and of one bar.
  QString summary() const;
  QString barLabel(int bar) const;
  QList<BarStrip*> strips() const { return stripList; }
  // The painter of the current frame.
  BarsPainter painter() const;

  // The one-line size of `text` in `style` at `textScale`.
  static QSizeF _measure(const QString& text, const TextStyle& style, double textScale);

  QSize sizeHint() const override { return {320, 190}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class BarStrip;
  void _play(int durationMs);
  void _relayout();
  void _placeStrips();
  void _describe();
  void _hover(int bar, bool entered);
  void _paintTip(QPainter& painter, int bar) const;
  TextStyle _axisStyle() const;
  TextStyle _valueStyle() const;
  double _textScale() const;

  Inputs in;
  std::function<void(int)> onSelect;
  std::vector<BarPair> targets;
  QStringList labels;
  std::optional<std::vector<BarPair>> from;
  std::optional<double> fromTop;
  ChartScale axis;
  BarGeometry geo;
  double mean = 0;
  std::optional<int> busiestBar;
  std::optional<int> hoveredBar;
  double t = 0;
  QVariantAnimation controller;
  QList<BarStrip*> stripList;
};

// One bar's transparent strip over the plot: it selects the bar on a click, Enter or Space, shows the
// bar's tooltip while hovered or focused, and moves focus to its neighbours with the arrow keys.
class BarStrip : public QWidget {
  Q_OBJECT

 public:
  BarStrip(UsageBarChart* chart, int index);
  int index() const { return bar; }
  bool isSelected() const;
  // Selects the bar, as a click does.
  void press();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  UsageBarChart* chart;
  int bar;
};
