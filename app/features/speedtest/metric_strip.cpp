/*
 * Paints four measurement cells in a row and keeps them at one common text scale. The strip reads
 * the controller, hands each cell its text, colour and highlight, and gives the line below a
 * result only once the test is done. Cells remember what they were given, so repeated equal values
 * cost nothing, and they animate the changes themselves. Units can change with the values, so each
 * update ends by refitting the scale, as does each resize.
 */
#include "app/features/speedtest/metric_strip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/features/speedtest/loaded_latency_line.h"
#include "app/features/speedtest/speed_test_controller.h"
#include "app/features/speedtest/speed_test_text.h"

namespace {

// Values are fitted against this fixed text instead of the current figure, so the scale does not
// jump as digits come and go.
const QString kWidestValue = QStringLiteral("888.8");

QString unitName(TestUnit unit) { return unit == TestUnit::mbs ? QStringLiteral("MB/s") : QStringLiteral("Mbps"); }

// The number and unit of a rate, or "--" and the unit's name without one.
std::pair<QString, QString> rateTexts(TestUnit unit, std::optional<double> mbps) {
  if (!mbps) return {QStringLiteral("--"), unitName(unit)};
  const SpeedParts parts = formatTestSpeed(unit, *mbps);
  return {parts.number, parts.unit};
}

}  // namespace

// ---- MetricCell

MetricCell::MetricCell(QString icon, QString label, QWidget* parent)
    : QWidget(parent), icon(std::move(icon)), name(std::move(label)), scale(userTextScale()) {
  // The width hint is ignored, so the row's equal stretch alone sets the cell's width; the height
  // is held at the size hint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  for (QVariantAnimation* animation : {&fade, &highlight}) {
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  fade.setDuration(kFadeMs);
  highlight.setDuration(kHighlightMs);
  highlight.setEasingCurve(QEasingCurve::InOutCubic);
  _describe();
}

TextStyle MetricCell::labelStyle() { return SpeedTestText::types().labelMedium.withWeight(QFont::DemiBold); }
TextStyle MetricCell::valueStyle() { return SpeedTestText::types().titleLarge.withWeight(QFont::Bold); }
TextStyle MetricCell::unitStyle() { return SpeedTestText::types().labelSmall; }

QFont MetricCell::_font(const TextStyle& style) const { return style.font(font(), scale); }

void MetricCell::setColor(const QColor& value) {
  if (value == color) return;
  color = value;
  update();
}

// An equal pair returns before touching the fade, so repeated updates do not restart it. A change
// of unit alone repaints without a fade. When a value arrives during a fade, the text that was
// fading in becomes the one that fades out.
void MetricCell::setValue(const QString& value, const QString& unit) {
  if (value == valueText && unit == unitText) return;
  unitText = unit;
  if (value != valueText) {
    previousValue = valueText;
    valueText = value;
    fade.stop();
    // With no duration the animation finishes as soon as it starts, and paintEvent then draws just
    // the new value.
    fade.setDuration(FramePacing::reducedMotion() ? 0 : kFadeMs);
    fade.start();
  }
  _describe();
  update();
}

void MetricCell::setHighlighted(bool value) {
  if (value == highlighted) return;
  highlighted = value;
  // Read before stop(), because only a running animation tells how much of the highlight is on
  // screen. Switched off halfway through its glide, a cell goes from 0.5 to 0 instead of jumping
  // to 1 first. At rest the start is simply the opposite end.
  const double from =
      highlight.state() == QAbstractAnimation::Running ? highlight.currentValue().toDouble() : (value ? 0.0 : 1.0);
  highlight.stop();
  highlight.setStartValue(from);
  highlight.setEndValue(value ? 1.0 : 0.0);
  highlight.setDuration(FramePacing::reducedMotion() ? 0 : kHighlightMs);
  highlight.start();
}

void MetricCell::setTextScale(double value) {
  if (value == scale) return;
  scale = value;
  // The height hint follows the font sizes, so the layout has to ask for it again.
  updateGeometry();
  update();
}

void MetricCell::_describe() { setAccessibleName(name + QStringLiteral(": ") + valueText + u' ' + unitText); }

// Adds up the same steps by which paintEvent moves down the cell, plus the bottom padding: 12 + 4
// + 12 pixels and three line heights. A change to one must be made in the other, or the unit line
// is cut off.
QSize MetricCell::sizeHint() const {
  const double height = kPaddingY + QFontMetricsF(_font(labelStyle())).height() + kLineGap +
                        QFontMetricsF(_font(valueStyle())).height() + QFontMetricsF(_font(unitStyle())).height() +
                        kPaddingY;
  return {80, int(std::ceil(height))};
}

QSize MetricCell::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MetricCell::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The animation's value counts only while it runs; at rest the flag decides. Half lit, the
  // background has an opacity of 0.14 * 0.5 = 0.07.
  const double lit = highlight.state() == QAbstractAnimation::Running ? highlight.currentValue().toDouble()
                                                                      : (highlighted ? 1.0 : 0.0);
  if (lit > 0) {
    QColor background = color;
    background.setAlphaF(float(kHighlightOpacity * lit));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, background);
  }

  const QFont labelFont = _font(labelStyle()), valueFont = _font(valueStyle()), unitFont = _font(unitStyle());
  const QFontMetricsF labelMetrics(labelFont), valueMetrics(valueFont);
  double y = kPaddingY;
  const double labelWidth = kIconSize + kIconGap + labelMetrics.horizontalAdvance(name);
  // Icon and label are centred as one group: with a label 30 wide the group is 13 + 4 + 30 = 47,
  // so in a cell of 100 it starts at 26.5.
  double x = (width() - labelWidth) / 2;
  AppIcons::paint(painter, QRectF(x, y + (labelMetrics.height() - kIconSize) / 2, kIconSize, kIconSize), icon, color);
  painter.setFont(labelFont);
  painter.setPen(theme.mutedText());
  painter.drawText(QRectF(x + kIconSize + kIconGap, y, labelWidth, labelMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
  y += labelMetrics.height() + kLineGap;

  const QRectF valueBox(0, y, width(), valueMetrics.height());
  painter.setFont(valueFont);
  painter.setPen(theme.colorScheme.onSurface);
  const double t = fade.state() == QAbstractAnimation::Running ? fade.currentValue().toDouble() : 1.0;
  if (t < 1) {
    painter.setOpacity(1 - t);
    painter.drawText(valueBox, Qt::AlignCenter, previousValue);
  }
  painter.setOpacity(t);
  painter.drawText(valueBox, Qt::AlignCenter, valueText);
  painter.setOpacity(1);
  y += valueMetrics.height();

  painter.setFont(unitFont);
  painter.setPen(theme.mutedText());
  painter.drawText(QRectF(0, y, width(), QFontMetricsF(unitFont).height()), Qt::AlignCenter, unitText);
}

// ---- MetricStrip

MetricStrip::MetricStrip(QWidget* parent)
    : QWidget(parent),
      cells{new MetricCell(QStringLiteral("stopwatch"), tr("Ping")),
            new MetricCell(QStringLiteral("pulse"), tr("Jitter")),
            new MetricCell(QStringLiteral("arrow-down"), tr("Down")),
            new MetricCell(QStringLiteral("arrow-up"), tr("Up"))},
      loaded(new LoadedLatencyLine) {
  setObjectName(QStringLiteral("test-metrics"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kLoadedGap);
  auto* row = new QHBoxLayout;
  row->setSpacing(1);  // the dividers' room
  for (MetricCell* cell : cells) row->addWidget(cell, 1);
  // The cells were made without a parent; joining their row to the strip's own layout makes the
  // strip their parent and owner.
  column->addLayout(row);
  column->addWidget(loaded);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  scale = userTextScale();
}

void MetricStrip::showValues(const SpeedTestController& controller, TestUnit unit) {
  const Brand& brand = Brand::of(this);
  const TestPhase phase = controller.phase();
  const auto [down, downUnit] = rateTexts(unit, controller.download());
  const auto [up, upUnit] = rateTexts(unit, controller.upload());
  cells[0]->setValue(formatMs(controller.ping()), QStringLiteral("ms"));
  cells[1]->setValue(formatMs(controller.jitter()), QStringLiteral("ms"));
  cells[2]->setValue(down, downUnit);
  cells[3]->setValue(up, upUnit);
  const QColor colours[] = {brand.ping, brand.ping, brand.download, brand.upload};
  // In the order of the cells. Jitter has no phase of its own and is never lit.
  const bool lit[] = {phase == TestPhase::latency, false, phase == TestPhase::download, phase == TestPhase::upload};
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i]->setColor(colours[i]);
    cells[i]->setHighlighted(lit[i]);
  }
  loaded->showResult(phase == TestPhase::done ? controller.lastResult() : std::nullopt);
  _fit();
}

double MetricStrip::textScaleFor(const QWidget* element, double width, const QStringList& units) {
  // Three dividers of one pixel come off before the split: a strip 323 wide gives cells of 80, so
  // 72 for values and units and 56 for labels, which share their line with an icon.
  const double cell = (width - 3) / 4 - kCellGap;
  const double labels =
      fitTextScaler(element, {tr("Ping"), tr("Jitter"), tr("Down"), tr("Up")}, MetricCell::labelStyle(), cell - 16);
  const double values = fitTextScaler(element, {kWidestValue}, MetricCell::valueStyle(), cell);
  const double unitScale = fitTextScaler(element, units, MetricCell::unitStyle(), cell);
  return minTextScaler(minTextScaler(labels, values), unitScale);
}

void MetricStrip::_fit() {
  if (width() <= 0) return;
  QStringList units;
  for (MetricCell* cell : cells) units << cell->unit();
  const double fitted = textScaleFor(this, width(), units);
  // This check also ends the cycle in which a new scale changes the layout, which resizes the
  // strip and calls _fit again: the width is the same, so the second pass finds the same scale.
  if (fitted == scale) return;
  scale = fitted;
  for (MetricCell* cell : cells) cell->setTextScale(scale);
  updateGeometry();
}

void MetricStrip::resizeEvent(QResizeEvent*) { _fit(); }

void MetricStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor line = Theme::of(this).colorScheme.onSurface;
  line.setAlphaF(float(kDividerOpacity));
  for (size_t i = 1; i < cells.size(); ++i) {
    const QRect cell = cells[i]->geometry();
    // Drawn in the one-pixel gap left of each cell but the first, over the middle 60 % of its
    // height: for a cell 80 high, from 16 down to 64.
    painter.fillRect(QRectF(cell.left() - 1, cell.top() + cell.height() * 0.2, 1, cell.height() * 0.6), line);
  }
}
