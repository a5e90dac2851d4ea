/*
 * Turns usage buckets into an animated bar chart with a focusable child strip over each bar.
 * setInputs keeps the bars now on screen as the start of a glide, sets the targets and calls
 * _relayout for the scale, plot geometry, strips and spoken names. One clock, t from 0 to 1,
 * drives the frames: frameValues and shownTop interpolate from it, painter() gathers the results,
 * and paintEvent adds the tip on top. Strips report hover, focus and presses back to the chart and
 * read its geometry and selection.
 */
#include "app/elements/usage_bar_chart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/color_scheme.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/bars_painter.h"

namespace {

// Quick at first, then slowing: half the time already gives 1 - 0.125 = 0.875.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }

// Runs a little past 1 before it settles, so a growing bar briefly exceeds its target.
double easeOutBack(double t) { return QEasingCurve(QEasingCurve::OutBack).valueForProgress(t); }

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// Screen readers see the chart as a chart and each strip as a button that can be selected.
class ChartAccessible : public QAccessibleWidget {
 public:
  explicit ChartAccessible(QWidget* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
};

class StripAccessible : public QAccessibleWidget {
 public:
  explicit StripAccessible(BarStrip* strip) : QAccessibleWidget(strip, QAccessible::Button), strip(strip) {
    addControllingSignal(QStringLiteral("destroyed()"));
  }
  QAccessible::State state() const override {
    QAccessible::State result = QAccessibleWidget::state();
    result.selectable = true;
    result.selected = strip->isSelected();
    return result;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) strip->press();
  }

 private:
  BarStrip* strip;
};

// The matched class name establishes the object's type, which is what lets a static_cast do. A
// null result leaves other classes to the remaining factories.
QAccessibleInterface* chartAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(UsageBarChart::staticMetaObject.className()))
    return new ChartAccessible(static_cast<QWidget*>(object));
  if (className == QLatin1String(BarStrip::staticMetaObject.className()))
    return new StripAccessible(static_cast<BarStrip*>(object));
  return nullptr;
}

QColor gridColour(const Theme& theme) {
  return withOpacity(theme.colorScheme.onSurface, theme.brightness == Brightness::dark ? 0.09 : 0.07);
}

// White in the light theme; in the dark theme the page background under the glass tint.
QColor pillColour(const Theme& theme) {
  if (theme.brightness == Brightness::light) return Qt::white;
  return alphaBlend(theme.brand.glass, theme.pageBackground);
}

}  // namespace

// Maps a value to a y that shrinks as the value grows: with the plot from 20 to 220, 50 of 100
// lands at 120. Values above the top stop at plotTop, and an empty scale returns 0 instead of
// dividing by zero.
double BarGeometry::yOf(double value, double top) const {
  if (top <= 0) return 0;
  return plotBottom - (plotBottom - plotTop) * std::clamp(value / top, 0.0, 1.0);
}

UsageBarChart::UsageBarChart(std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect(std::move(onSelect)) {
  // The static initialiser runs once, so further charts do not install the factory again.
  static const bool factoryInstalled = (QAccessible::installFactory(chartAccessible), true);
  Q_UNUSED(factoryInstalled);
  setObjectName(QStringLiteral("usage-chart"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  controller.setStartValue(0.0);
  controller.setEndValue(1.0);
  connect(&controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    t = value.toDouble();
    update();
  });
  // Stays hidden until setInputs brings at least one bucket.
  hide();
}

UsageBarChart::~UsageBarChart() {
  controller.stop();
  // A focused strip that outlived this destructor would report its focus loss to a chart already gone.
  qDeleteAll(std::exchange(stripList, {}));
}

// A stacked bar splits into mobile below and Wi-Fi above, with the network that the filter leaves
// out set to 0: mobile 30 and Wi-Fi 70 under the Wi-Fi filter give {0, 70}. Otherwise the pair is
// received and sent.
std::vector<BarPair> UsageBarChart::_targets(const Inputs& inputs) {
  std::vector<BarPair> pairs;
  pairs.reserve(inputs.buckets.size());
  for (const UsageBucket& b : inputs.buckets) {
    if (inputs.stacked)
      pairs.push_back({inputs.filter == NetFilter::wifi ? 0.0 : double(b.total(NetFilter::mobile)),
                       inputs.filter == NetFilter::mobile ? 0.0 : double(b.total(NetFilter::wifi))});
    else
      pairs.push_back({double(b.received(inputs.filter)), double(b.sent(inputs.filter))});
  }
  return pairs;
}

QStringList UsageBarChart::_labels(const Inputs& inputs) {
  const int n = int(inputs.buckets.size());
  // Above twelve bars this is n / 7 rounded up. For 26 bars k is 4: labels fall on 0, 4 and so on
  // up to 20, then on the last bar, 25; bar 24 loses its label because it is only one bar away.
  const int k = n > 12 ? (n + 6) / 7 : 1;
  QStringList result;
  for (int i = 0; i < n; ++i) {
    // A k-th label right before the last one would run into it: the last bar's label wins.
    const bool crowded = i != n - 1 && n - 1 - i < (k + 1) / 2;
    if ((i % k != 0 && i != n - 1) || crowded) {
      // An empty entry keeps label indices equal to bar indices.
      result.append(QString());
      continue;
    }
    const UsageBucket& bucket = inputs.buckets[size_t(i)];
    if (inputs.week)
      result.append(formatDay(bucket.start, QStringLiteral("EEE")).left(2));
    else
      result.append(formatDay(bucket.start, bucket.monthly ? QStringLiteral("MMMMM") : QStringLiteral("d")));
  }
  return result;
}

void UsageBarChart::setInputs(Inputs inputs) {
  // The shown values and the shown top must be read before targets, axis or clock change. They are
  // the start of the next glide, so new data that arrives in the middle of one continues from the
  // bars as they stand, without a jump.
  const std::vector<BarPair> shown = frameValues();
  const std::vector<BarPair> next = _targets(inputs);
  const bool firstData = targets.empty();
  const double topBefore = shownTop();
  in = std::move(inputs);
  labels = _labels(in);
  setVisible(!in.buckets.empty());
  // Strips survive while the number of bars stays the same, and with them the keyboard focus. New
  // ones need show(), because a child added to a visible parent starts hidden.
  if (stripList.size() != qsizetype(in.buckets.size())) {
    qDeleteAll(stripList);
    stripList.clear();
    for (int i = 0; i < int(in.buckets.size()); ++i) {
      auto* strip = new BarStrip(this, i);
      strip->show();
      stripList.append(strip);
    }
  }
  // The bars already stand at their targets, as when only the selection changes, so nothing is
  // animated. Labels, plan, average and spoken names may still differ and need the layout.
  if (next == shown && !firstData) {
    targets = next;
    _relayout();
    return;
  }
  // With an equal count each bar glides from its shown value, and the axis top with it. With
  // another count the old bars have no counterparts, so the new ones grow from zero and the
  // hovered index is dropped.
  const bool sameCount = next.size() == shown.size() && !firstData;
  targets = next;
  if (sameCount) {
    from = shown;
    fromTop = topBefore;
  } else {
    from.reset();
    fromTop.reset();
    hoveredBar.reset();
  }
  _relayout();
  _play(sameCount ? kUpdateMs : kGrowMs);
}

void UsageBarChart::_play(int durationMs) {
  controller.stop();
  if (FramePacing::reducedMotion()) {
    // Under reduced motion the clock jumps to its end, where frameValues and shownTop give the
    // final state.
    t = 1;
    update();
    return;
  }
  t = 0;
  controller.setDuration(durationMs);
  controller.start();
}

void UsageBarChart::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A clock at 0 with nothing running means the growth has yet to play. A finished chart rests at
  // 1, so showing it again does not replay it.
  if (t == 0 && !isAnimating() && !targets.empty()) _play(kGrowMs);
}

// The axis top follows the same curve as gliding bars: from 100 to 200 it stands at 187.5 halfway
// through the time. Without a start value it sits at the new top from the first frame.
double UsageBarChart::shownTop() const {
  const double start = fromTop.value_or(axis.top);
  if (t >= 1) return axis.top;
  return start + (axis.top - start) * easeOutCubic(t);
}

std::vector<BarPair> UsageBarChart::frameValues() const {
  const std::size_t n = targets.size();
  std::vector<BarPair> result(n);
  // The size check also keeps the indexing of the start values below in range.
  const bool fresh = !from || from->size() != n;
  const double e = easeOutCubic(t);
  for (std::size_t i = 0; i < n; ++i) {
    const BarPair& target = targets[i];
    if (fresh) {
      // Growth runs from left to right: of ten bars, bar 0 grows from t = 0 to 0.71 and bar 5 from
      // 0.14 to 0.86. The largest delay stays below 0.4, so each bar is done by t = 1.
      const double ti = std::clamp(1.4 * t - 0.4 * double(i) / double(std::max<std::size_t>(n, 1)), 0.0, 1.0);
      // The end points bypass the curve so that a grown bar equals its target exactly; setInputs
      // compares the two without tolerance.
      const double eased = ti == 0 || ti == 1 ? ti : easeOutBack(ti);
      result[i] = {target.low * eased, target.high * eased};
    } else {
      const BarPair& start = (*from)[i];
      result[i] = {start.low + (target.low - start.low) * e, start.high + (target.high - start.high) * e};
    }
  }
  return result;
}

// Layout and painting both take the capped scale from here, so the room reserved for text matches
// the text drawn.
double UsageBarChart::_textScale() const { return std::min(userTextScale(), kMaxTextScale); }

TextStyle UsageBarChart::_axisStyle() const {
  TextStyle style = types().labelSmall;
  style.size = kAxisSize;
  return style;
}

TextStyle UsageBarChart::_valueStyle() const {
  TextStyle style;
  style.size = kValueSize;
  style.weight = QFont::ExtraBold;
  return style;
}

QSizeF UsageBarChart::_measure(const QString& text, const TextStyle& style, double textScale) {
  const QFontMetricsF metrics(style.font(QFont(), textScale));
  return {metrics.horizontalAdvance(text), metrics.height()};
}

// Text is measured here, once per layout, never per frame.
void UsageBarChart::_relayout() {
  std::vector<std::int64_t> totals;
  totals.reserve(targets.size());
  for (const BarPair& pair : targets) totals.push_back(std::int64_t(std::llround(pair.total())));
  const int lines = height() >= kTallChart ? 4 : 3;
  axis = chartScale(totals, lines);
  // The plan's daily share stays in view even on days far below it.
  if (in.planPerDay > axis.top) axis = chartScale({std::int64_t(std::llround(in.planPerDay))}, lines);
  mean = averagePerBucket(in.buckets, in.filter);
  busiestBar.reset();
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    // The strict comparison gives a tie to the earliest bar, and a chart of zeros has no busiest
    // one: totals 5, 9, 9 pick bar 1.
    if (totals[i] >= 1 && totals[i] > largest) {
      largest = totals[i];
      busiestBar = int(i);
    }
  }
  const double scale = _textScale();
  double widest = 0;
  // The widest tick label sets the plot's left edge, so the axis has to be final before this
  // point.
  for (const double tick : axis.ticks())
    widest = std::max(widest, _measure(axis.tickLabel(tick), _axisStyle(), scale).width());
  geo.plotLeft = widest + 8;
  geo.plotTop = kValueSize * scale * 1.4 + 4;
  geo.plotBottom = height() - kAxisSize * scale * 1.4 - 6;
  geo.plotRight = width();
  // At least one slot, so that an empty chart does not divide by zero.
  const int n = std::max<int>(1, int(targets.size()));
  geo.slot = (geo.plotRight - geo.plotLeft) / n;
  // Many bars take a larger share of their slot: 30 bars in slots of 10 are 6.2 wide, 7 bars in
  // slots of 40 are 20 wide. Very narrow slots still get 2.
  geo.barWidth = std::max(2.0, geo.slot * (n > 12 ? 0.62 : 0.5));
  // Comes after the geometry and the busiest bar, since both the strips' places and their spoken
  // names depend on them.
  _placeStrips();
  _describe();
  update();
}

void UsageBarChart::_placeStrips() {
  for (BarStrip* strip : std::as_const(stripList)) {
    const double left = geo.plotLeft + geo.slot * strip->index();
    // A strip covers the chart's full height, so even a tiny bar is easy to hit. Rounding outward
    // leaves no gaps but can overlap neighbours by a pixel: with the plot at 30 and slots of 10.5,
    // the first strip covers 30 to 41 and the second starts at 40.
    strip->setGeometry(QRectF(left, 0, geo.slot, height()).toAlignedRect());
    strip->setAccessibleName(barLabel(strip->index()));
  }
}

void UsageBarChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Leaves the clock alone, so a running glide carries on in the new geometry.
  _relayout();
}

QString UsageBarChart::summary() const {
  const bool monthly = !in.buckets.empty() && in.buckets.front().monthly;
  QString text = QStringLiteral("Usage chart. ") + (monthly ? QStringLiteral("Monthly") : QStringLiteral("Daily")) +
                 QStringLiteral(" average ") + formatBytes(mean);
  if (in.planPerDay > 0) text += QStringLiteral("; data plan ") + formatBytes(in.planPerDay) + QStringLiteral(" a day");
  if (busiestBar)
    text += QStringLiteral("; busiest ") + in.buckets[size_t(*busiestBar)].label() + QStringLiteral(", ") +
            formatBytes(targets[size_t(*busiestBar)].total());
  return text;
}

QString UsageBarChart::barLabel(int bar) const {
  const UsageBucket& bucket = in.buckets[size_t(bar)];
  QString text = formatDay(bucket.start, bucket.monthly ? QStringLiteral("MMM y") : QStringLiteral("EEE, d MMM")) +
                 QStringLiteral(": ") + formatBytes(targets[size_t(bar)].total());
  // An unset busiestBar equals no index, so no bar is named busiest in a chart of zeros.
  if (busiestBar == bar) text += QStringLiteral(", busiest");
  return text;
}

void UsageBarChart::_describe() {
  setAccessibleName(summary());
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

// Pointer and keyboard focus share one hovered bar, and the latest to arrive wins. A strip that is
// left clears it only if it is still its own: with focus on bar 3 and the pointer on bar 5, moving
// the focus away keeps the tip on 5.
void UsageBarChart::_hover(int bar, bool entered) {
  if (entered)
    hoveredBar = bar;
  else if (hoveredBar == bar)
    hoveredBar.reset();
  update();
}

void UsageBarChart::paintEvent(QPaintEvent*) {
  if (targets.empty()) return;
  QPainter canvas(this);
  painter().paint(canvas);
  if (hoveredBar && *hoveredBar < int(targets.size())) _paintTip(canvas, *hoveredBar);
}

BarsPainter UsageBarChart::painter() const {
  const Theme& theme = Theme::of(this);
  const double scale = _textScale();
  BarsPainter bars;
  bars.geometry = geo;
  bars.scale = axis;
  bars.top = shownTop();
  bars.values = frameValues();
  // Totals come from the targets, while the values above move with the clock.
  for (const BarPair& pair : targets) bars.totals.push_back(pair.total());
  bars.labels = labels;
  bars.selected = in.selected;
  bars.busiest = busiestBar;
  bars.average = mean;
  bars.planPerDay = in.planPerDay;
  bars.low = theme.brand.accent;
  bars.high = theme.brand.upload;
  bars.text = theme.colorScheme.onSurface;
  bars.muted = theme.mutedText();
  bars.grid = gridColour(theme);
  bars.pill = pillColour(theme);
  bars.axisFont = _axisStyle().font(font(), scale);
  bars.axisBoldFont = _axisStyle().withWeight(QFont::Bold).font(font(), scale);
  bars.valueFont = _valueStyle().font(font(), scale);
  bars.width = width();
  return bars;
}

void UsageBarChart::_paintTip(QPainter& painter, int bar) const {
  const Theme& theme = Theme::of(this);
  const UsageBucket& bucket = in.buckets[size_t(bar)];
  const NetFilter filter = in.filter;
  QStringList lines{bucket.label()};
  // The split by network is worth a line only when both networks are in the bar.
  if (in.stacked && filter == NetFilter::all)
    lines.append(QStringLiteral("Hotspot ") + unbrokenBytes(double(bucket.total(NetFilter::mobile))) +
                 QStringLiteral("  \u00B7  Wi\u2011Fi & Ethernet ") +
                 unbrokenBytes(double(bucket.total(NetFilter::wifi))));
  lines.append(QStringLiteral("\u2193 ") + unbrokenBytes(double(bucket.received(filter))) +
               QStringLiteral("  \u2191 ") + unbrokenBytes(double(bucket.sent(filter))));

  TextStyle style;
  style.size = kTipSize;
  const QFont plain = style.font(font(), _textScale());
  const QFont bold = style.withWeight(QFont::ExtraBold).font(font(), _textScale());
  const double lineHeight = kTipSize * _textScale() * 1.4;
  double textWidth = 0;
  for (int i = 0; i < lines.size(); ++i)
    textWidth = std::max(textWidth, QFontMetricsF(i == 0 ? bold : plain).horizontalAdvance(lines[i]));
  // Padding is 10 at each side and 6 above and below: two lines of height 20 and width 100 make a
  // box of 120 by 52.
  const QSizeF box(textWidth + 20, lineHeight * double(lines.size()) + 12);
  // Anchored to the bar's target, not its gliding height, so the tip does not ride up with a
  // growing bar; only a moving axis top shifts it.
  const double anchorY = geo.yOf(std::min(targets[size_t(bar)].total(), axis.top), shownTop());
  // Centred on the bar but kept inside the chart: a centre at 30 with a box of 120 moves from -30
  // to 0. The inner maximum keeps the bounds in order when the box is wider than the chart.
  const double x = std::clamp(geo.centre(bar) - box.width() / 2, 0.0, std::max(0.0, width() - box.width()));
  // Near the top edge the tip covers part of the bar rather than leaving the widget.
  const double y = std::max(0.0, anchorY - 8 - box.height());
  const QRectF rect(QPointF(x, y), box);

  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.colorScheme.inverseSurface);
  painter.drawRoundedRect(rect, 10, 10);
  painter.setPen(theme.colorScheme.onInverseSurface);
  for (int i = 0; i < lines.size(); ++i) {
    painter.setFont(i == 0 ? bold : plain);
    painter.drawText(QRectF(x + 10, y + 6 + lineHeight * i, textWidth + 1, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
  }
}

// ---- BarStrip

BarStrip::BarStrip(UsageBarChart* chart, int index) : QWidget(chart), chart(chart), bar(index) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

bool BarStrip::isSelected() const { return chart->inputs().selected == bar; }

// Only reports the choice. The selected state lives in the chart's inputs and changes when new
// inputs carry it.
void BarStrip::press() {
  if (chart->onSelect) chart->onSelect(bar);
}

// The chart beneath paints the bar; a strip adds nothing but its focus outline.
void BarStrip::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::of(this).colorScheme.onSurface, 2));
  painter.setBrush(Qt::NoBrush);
  // This is the chart's BarGeometry, not a widget rectangle. Its y values hold here unchanged
  // because the strip starts at the chart's top edge.
  const BarGeometry geo = chart->geometry();
  // The inset of 1 keeps the 2-wide pen inside the strip.
  painter.drawRoundedRect(QRectF(1, geo.plotTop - 4, width() - 2, geo.plotBottom - geo.plotTop + 8), 6, 6);
}

void BarStrip::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the strip and released there selects nothing.
  if (rect().contains(event->position().toPoint())) press();
}

void BarStrip::keyPressEvent(QKeyEvent* event) {
  const QList<BarStrip*> strips = chart->strips();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      press();
      return;
    case Qt::Key_Left:
      // At the first and last bar the arrow key is used up and the focus stays.
      if (bar > 0) strips[bar - 1]->setFocus(Qt::OtherFocusReason);
      return;
    case Qt::Key_Right:
      if (bar + 1 < strips.size()) strips[bar + 1]->setFocus(Qt::OtherFocusReason);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void BarStrip::enterEvent(QEnterEvent*) { chart->_hover(bar, true); }
void BarStrip::leaveEvent(QEvent*) { chart->_hover(bar, false); }

// Focus brings up the same tip as the pointer does, so keyboard users can read it too; the extra
// update draws the outline.
void BarStrip::focusInEvent(QFocusEvent*) {
  chart->_hover(bar, true);
  update();
}

void BarStrip::focusOutEvent(QFocusEvent*) {
  chart->_hover(bar, false);
  update();
}
