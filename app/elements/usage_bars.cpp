/*
 * Turns the bars' byte pairs into rectangles and paints them on whatever painter it is given.
 * Heights and the average line share one full-height value, taken from chartScale over the totals,
 * so both always use the same scale. Painting first asks for the shapes and then fills them, with
 * the line drawn last, over the bars. Nothing is cached: each call works everything out again from
 * the inputs and the size.
 */
#include "app/elements/usage_bars.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "app/features/usage/chart_scale.h"

namespace {

std::vector<std::int64_t> totalsOf(const std::vector<UsageBars::Pair>& bars) {
  std::vector<std::int64_t> totals;
  totals.reserve(bars.size());
  for (const UsageBars::Pair& bar : bars) totals.push_back(bar.low + bar.high);
  return totals;
}

// The bytes the full height stands for.
double fullOf(const std::vector<std::int64_t>& totals, const ChartScale& scale) {
  // Must come first: max_element of an empty range gives end(), which may not be dereferenced.
  if (totals.empty()) return 0;
  return scale.clipped ? scale.top : double(*std::max_element(totals.begin(), totals.end()));
}

double gapFor(std::size_t n) {
  if (n < 21) return 6;
  if (n < 41) return 3;
  return 1.5;
}

}  // namespace

double UsageBars::fullValue() const {
  const std::vector<std::int64_t> totals = totalsOf(in.bars);
  return fullOf(totals, chartScale(totals));
}

QList<UsageBars::Shape> UsageBars::shapes(QSizeF size) const {
  QList<Shape> result;
  const std::size_t n = in.bars.size();
  if (n == 0) return result;
  const double gap = gapFor(n);
  // Seven bars on 148 px have six gaps of 6, which leaves (148 - 36) / 7 = 16 px each. The floor
  // of 1 px keeps bars visible when the gaps eat the width; the row is then wider than `size`.
  const double width = std::max(1.0, (size.width() - gap * double(n - 1)) / double(n));
  const double height = size.height();
  const std::vector<std::int64_t> totals = totalsOf(in.bars);
  const ChartScale scale = chartScale(totals);
  const double full = fullOf(totals, scale);
  for (std::size_t i = 0; i < n; ++i) {
    const double left = double(i) * (width + gap);
    const double total = double(totals[i]);
    if (total <= 0 || full <= 0) {
      result.append({QRectF(left, height - kEmptyHeight, width, kEmptyHeight), 0, true, false});
      continue;
    }
    // The upper bound holds the cut-off bar, whose total exceeds `full`, to the canvas. A tiny
    // total is raised to kEmptyHeight, and its low segment is a share of that raised height, so
    // the split stays true.
    const double h = std::min(height, std::max(kEmptyHeight, height * total / full));
    result.append({QRectF(left, height - h, width, h), h * double(in.bars[i].low) / total, false, scale.clipped == i});
  }
  return result;
}

std::optional<double> UsageBars::averageY(QSizeF size) const {
  const double full = fullValue();
  // An average within (0, full] also proves that `full` is above 0 for the division below.
  if (!in.average || !(*in.average > 0) || *in.average > full) return std::nullopt;
  return std::round(size.height() * (1 - *in.average / full)) + 0.5;
}

void UsageBars::paint(QPainter& painter, QSizeF size) const {
  const QList<Shape> bars = shapes(size);
  if (bars.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Shape& bar : bars) {
    const double radius = std::min(bar.rect.width() / 2, kMaxRadius);
    if (bar.empty) {
      painter.setBrush(in.emptyColour);
      painter.drawRoundedRect(bar.rect, radius, radius);
      continue;
    }
    QPainterPath clip;
    clip.addRoundedRect(bar.rect, radius, radius);
    painter.save();
    painter.setClipPath(clip);
    const QRectF low(bar.rect.left(), bar.rect.bottom() - bar.lowHeight, bar.rect.width(), bar.lowHeight);
    painter.fillRect(low, in.lowColour);
    // Starts where the low segment ends, so the two fills meet without a gap or overlap.
    painter.fillRect(QRectF(bar.rect.topLeft(), QPointF(bar.rect.right(), low.top())), in.highColour);
    painter.restore();
    if (bar.cutOff) {
      painter.setPen(QPen(QColor::fromRgba(kStrokeColour), 2));
      painter.drawLine(QPointF(bar.rect.left() - 1, 12), QPointF(bar.rect.right() + 1, 7));
      painter.drawLine(QPointF(bar.rect.left() - 1, 17), QPointF(bar.rect.right() + 1, 12));
      painter.setPen(Qt::NoPen);
    }
  }
  if (const std::optional<double> y = averageY(size)) {
    QPen dash(QColor(255, 255, 255, 140), 1.2);
    // Qt counts dash lengths in pen widths, so dividing by the width of 1.2 gives dashes and gaps
    // of 3.5 px.
    dash.setDashPattern({3.5 / 1.2, 3.5 / 1.2});
    painter.setPen(dash);
    painter.drawLine(QPointF(0, *y), QPointF(size.width(), *y));
  }
  painter.restore();
}
