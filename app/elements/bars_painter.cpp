/*
 * Paints one frame back to front: the grid, then the bars, then the average and plan lines with
 * their pills, so later layers cover earlier ones. Bars, ticks and lines all pass through
 * geometry.yOf with the same top, which keeps them on one scale. Bar heights come from values and
 * the written figures from totals; both are indexed by bar without a check, so the two vectors
 * need equal length.
 */
#include "app/elements/bars_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/core/format.h"

QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

QString unbrokenBytes(double bytes) { return formatBytes(bytes).replace(u' ', QChar(0x00A0)); }

namespace {

// A rectangle with rounded top corners and square bottom corners.
QPainterPath topRounded(const QRectF& rect, double radius) {
  QPainterPath path;
  path.moveTo(rect.bottomLeft());
  path.lineTo(rect.left(), rect.top() + radius);
  // Angle 180 is the left end of the corner's circle and the negative sweep runs clockwise to its
  // top. The radius must not exceed half the width, or the two corners would overlap.
  path.arcTo(QRectF(rect.left(), rect.top(), 2 * radius, 2 * radius), 180, -90);
  path.lineTo(rect.right() - radius, rect.top());
  path.arcTo(QRectF(rect.right() - 2 * radius, rect.top(), 2 * radius, 2 * radius), 90, -90);
  path.lineTo(rect.bottomRight());
  path.closeSubpath();
  return path;
}

}  // namespace

double BarsPainter::barHeight(int bar) const {
  const BarPair& pair = values[size_t(bar)];
  // A result of 0 makes _paintBar draw the empty stub. Anything positive is raised to kMinHeight,
  // so a true height of 0.4 px becomes 3.
  if (totals[size_t(bar)] <= 0 || pair.total() <= 0) return 0;
  return std::max(kMinHeight, geometry.plotBottom - geometry.yOf(pair.total(), top));
}

// The margin of 0.01 % absorbs rounding: at a top of 1000, a bar of 1000.05 counts as whole and
// one of 1001 as cut off.
bool BarsPainter::isCutOff(int bar) const { return values[size_t(bar)].total() > top * 1.0001; }

void BarsPainter::paint(QPainter& painter) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  _paintGrid(painter);
  for (int bar = 0; bar < int(values.size()); ++bar) _paintBar(painter, bar);
  _paintAverage(painter);
  _paintPlan(painter);
  painter.restore();
}

void BarsPainter::_paintGrid(QPainter& painter) const {
  const QFontMetricsF metrics(axisFont);
  painter.setFont(axisFont);
  for (const double tick : scale.ticks()) {
    if (tick > top * 1.001) continue;
    // Centres the 1 px line on a pixel row so that it stays sharp: 120.3 becomes 120.5.
    const double y = std::round(geometry.yOf(tick, top)) + 0.5;
    painter.setPen(QPen(grid, 1));
    painter.drawLine(QPointF(geometry.plotLeft, y), QPointF(geometry.plotRight, y));
    const QString label = scale.tickLabel(tick);
    const double labelWidth = metrics.horizontalAdvance(label);
    painter.setPen(muted);
    painter.drawText(QRectF(geometry.plotLeft - 8 - labelWidth, y - metrics.height() / 2, labelWidth, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, label);
  }
}

void BarsPainter::_paintBar(QPainter& painter, int bar) const {
  const double opacity = selected && *selected != bar ? kDimmed : 1;
  const double centre = geometry.centre(bar);
  const double left = centre - geometry.barWidth / 2;
  const double right = centre + geometry.barWidth / 2;
  const double h = barHeight(bar);
  painter.setPen(Qt::NoPen);
  if (h <= 0) {
    painter.setBrush(withOpacity(withOpacity(text, 0.06), opacity));
    painter.drawRoundedRect(QRectF(left, geometry.plotBottom - kEmptyHeight, geometry.barWidth, kEmptyHeight), 1.5,
                            1.5);
  } else {
    const BarPair& pair = values[size_t(bar)];
    const QRectF rect(left, geometry.plotBottom - h, geometry.barWidth, h);
    const double lowHeight = h * pair.low / pair.total();
    // The gap is taken from the high segment, so the low one keeps its true share: with h at 100
    // and low 30 of a total of 100, low covers 30 px and high starts 32 px above the base.
    const bool gap = pair.low > 0 && pair.high > 0 && h > 6;
    painter.save();
    // The clip rounds both fills as one shape. It must be lifted before the cut-off strokes, which
    // reach 2 px past the bar's sides.
    painter.setClipPath(topRounded(rect, std::min(geometry.barWidth / 2, kMaxRadius)));
    painter.fillRect(QRectF(left, geometry.plotBottom - lowHeight, geometry.barWidth, lowHeight),
                     withOpacity(low, opacity));
    const double highBottom = geometry.plotBottom - lowHeight - (gap ? kSegmentGap : 0);
    painter.fillRect(QRectF(QPointF(left, rect.top()), QPointF(right, highBottom)), withOpacity(high, opacity));
    painter.restore();
    const bool cut = isCutOff(bar);
    if (cut) {
      const double y0 = rect.top() + std::min(14.0, h / 3);
      painter.setPen(QPen(pill, 2.5));
      painter.drawLine(QPointF(left - 2, y0 + 4), QPointF(right + 2, y0 - 2));
      painter.drawLine(QPointF(left - 2, y0 + 9), QPointF(right + 2, y0 + 3));
    }
    if (cut || busiest == bar) _paintValue(painter, bar, rect.top());
  }
  // QStringList::value gives an empty string past the end, so a short list just leaves bars
  // unlabelled; the const reference keeps the returned temporary alive.
  const QString& label = labels.value(bar);
  if (!label.isEmpty()) {
    const QFontMetricsF metrics(axisFont);
    const double labelWidth = metrics.horizontalAdvance(label);
    painter.setFont(axisFont);
    painter.setPen(muted);
    painter.drawText(QRectF(centre - labelWidth / 2 - 2, geometry.plotBottom + 6, labelWidth + 4, metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, label);
  }
}

void BarsPainter::_paintValue(QPainter& painter, int bar, double barTop) const {
  const QString value = unbrokenBytes(totals[size_t(bar)]);
  const QFontMetricsF metrics(valueFont);
  const double valueWidth = metrics.horizontalAdvance(value);
  // Keeps the text inside the chart at the outermost bars. The inner max holds the upper bound at
  // 0 when the text is wider than the chart, since std::clamp needs its bounds in order.
  const double x = std::clamp(geometry.centre(bar) - valueWidth / 2, 0.0, std::max(0.0, width - valueWidth));
  // valueFont must be sized in pixels, because pixelSize() is -1 for a font sized in points.
  const double y = std::max(0.0, barTop - valueFont.pixelSize() * 1.3 - 2);
  painter.setFont(valueFont);
  painter.setPen(text);
  painter.drawText(QRectF(x, y, valueWidth + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, value);
}

bool BarsPainter::showsAverage() const { return values.size() >= 2 && average > 0 && average <= top; }

void BarsPainter::_paintAverage(QPainter& painter) const {
  if (!showsAverage()) return;
  const double y = geometry.yOf(average, top);
  QPen dash(muted, 1.5);
  // Dash lengths count in pen widths, so 4 / 1.5 at a width of 1.5 gives dashes and gaps of 4 px.
  dash.setDashPattern({4 / 1.5, 4 / 1.5});
  painter.setPen(dash);
  painter.drawLine(QPointF(geometry.plotLeft, y), QPointF(geometry.plotRight, y));

  _paintLineLabel(painter, y, QStringLiteral("avg ") + unbrokenBytes(average), muted, false);
}

// The plan's line is solid, in the accent's colour, labelled at the right so that it never covers the
// average's pill at the left.
void BarsPainter::_paintPlan(QPainter& painter) const {
  if (planPerDay <= 0 || planPerDay > top || values.empty()) return;
  const double y = std::round(geometry.yOf(planPerDay, top)) + 0.5;
  painter.setPen(QPen(low, 1.5));
  painter.drawLine(QPointF(geometry.plotLeft, y), QPointF(geometry.plotRight, y));
  _paintLineLabel(painter, y, QStringLiteral("plan/day ") + unbrokenBytes(planPerDay), text, true);
}

void BarsPainter::_paintLineLabel(QPainter& painter, double y, const QString& label, const QColor& colour,
                                  bool right) const {
  const QFontMetricsF metrics(axisBoldFont);
  const double boxWidth = metrics.horizontalAdvance(label) + 8;
  const double x = right ? geometry.plotRight - 6 - boxWidth : geometry.plotLeft + 6;
  // The box ends 1 px above the line: with a text height of 14 it spans y - 17 to y - 1.
  const QRectF box(x, y - metrics.height() - 2 - 1, boxWidth, metrics.height() + 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withOpacity(pill, 0.85));
  painter.drawRoundedRect(box, 6, 6);
  painter.setFont(axisBoldFont);
  painter.setPen(colour);
  painter.drawText(box, Qt::AlignCenter, label);
}
