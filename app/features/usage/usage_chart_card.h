#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QVariantAnimation>
#include <QWidget>

#include "app/elements/glass_card.h"
#include "app/elements/usage_bar_chart.h"

class ValueSwitcher;

// The chart card: a line about the selected bar (or a hint, or that nothing was recorded) over the
// bar chart. The line cross-fades when it changes.
class UsageChartCard : public GlassCard {
  Q_OBJECT

 public:
  static constexpr int kLineFadeMs = 200;

  explicit UsageChartCard(std::function<void(int)> onSelect, QWidget* parent = nullptr);

  void setInputs(const UsageBarChart::Inputs& inputs, bool showHotspot);
  void setChartHeight(int height);
  UsageBarChart* chart() const { return bars; }
  QString detailText() const { return detail; }

  // The line above the chart; amounts and the two network names never break inside.
  static QString _detailLine(const std::vector<UsageBucket>& buckets, NetFilter filter, bool showHotspot,
                             std::optional<int> selected);

 private:
  ValueSwitcher* line;
  UsageBarChart* bars;
  QString detail;
};

// A turning arc that stands for a load in progress.
class UsageSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit UsageSpinner(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation turn;
};
