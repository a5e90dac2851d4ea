/*
 * Shows the usage bars with one line of text above them, and provides a spinner for loading.
 * setInputs is the way in for new data: it always hands the inputs to the chart, builds the text
 * with _detailLine and replaces the label only if that text differs. The spinner runs its
 * animation only while it is visible.
 */
#include "app/features/usage/usage_chart_card.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/bars_painter.h"
#include "app/elements/value_switcher.h"

namespace {

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// No-break spaces keep a name on one line when the label wraps.
QString unbroken(QString text) { return text.replace(u' ', QChar(0x00A0)); }

// Also true when there are no buckets at all.
bool everyBucketEmpty(const std::vector<UsageBucket>& buckets, NetFilter filter) {
  return std::all_of(buckets.begin(), buckets.end(), [filter](const UsageBucket& b) { return b.total(filter) == 0; });
}

}  // namespace

// An empty period wins over a selection, and a selection outside the buckets, perhaps left from a
// longer period, gives the hint instead of being used as an index. The second line splits the
// total by network, so it appears only when the filter covers both.
QString UsageChartCard::_detailLine(const std::vector<UsageBucket>& buckets, NetFilter filter, bool showHotspot,
                                    std::optional<int> selected) {
  if (everyBucketEmpty(buckets, filter)) return QStringLiteral("No usage recorded in this period");
  if (!selected || *selected < 0 || *selected >= int(buckets.size())) return QStringLiteral("Click a bar for details");
  const UsageBucket& bucket = buckets[size_t(*selected)];
  QString text = bucket.label() + QStringLiteral("  \u00B7  \u2193\u00A0") +
                 unbrokenBytes(double(bucket.received(filter))) + QStringLiteral("  \u2191\u00A0") +
                 unbrokenBytes(double(bucket.sent(filter)));
  if (showHotspot && filter == NetFilter::all)
    text += u'\n' + unbroken(QStringLiteral("Hotspot")) + QChar(0x00A0) +
            unbrokenBytes(double(bucket.total(NetFilter::mobile))) + QStringLiteral("  \u00B7  ") +
            unbroken(QStringLiteral("Wi\u2011Fi & Ethernet")) + QChar(0x00A0) +
            unbrokenBytes(double(bucket.total(NetFilter::wifi)));
  return text;
}

UsageChartCard::UsageChartCard(std::function<void(int)> onSelect, QWidget* parent)
    : GlassCard(new QWidget, {20, 16, 20, 16}, 24, parent),
      line(new ValueSwitcher(kLineFadeMs)),
      bars(new UsageBarChart(std::move(onSelect))) {
  setObjectName(QStringLiteral("usage-chart-card"));
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // Keeps the text from taking spare height; the stretch at the end collects it below the chart.
  line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  layout->addWidget(line);
  layout->addWidget(bars);
  layout->addStretch();
}

void UsageChartCard::setChartHeight(int height) { bars->setFixedHeight(height); }

void UsageChartCard::setInputs(const UsageBarChart::Inputs& inputs, bool showHotspot) {
  bars->setInputs(inputs);
  const QString text = _detailLine(inputs.buckets, inputs.filter, showHotspot, inputs.selected);
  // Inputs may change without changing the text; stopping here avoids a needless new label and
  // cross-fade.
  if (text == detail) return;
  detail = text;
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setFont(types().bodyMedium.withWeight(QFont::DemiBold).font(QFont(), userTextScale()));
  // The empty-period message is muted even when a bar is selected. It is recognised by its opening
  // words, so a new wording in _detailLine must be matched here.
  const bool hint = inputs.selected == std::nullopt || text.startsWith(QStringLiteral("No usage"));
  label->setForegroundRole(hint ? QPalette::PlaceholderText : QPalette::WindowText);
  label->setObjectName(QStringLiteral("usage-detail"));
  line->setContent(text, label);
}

// ---- UsageSpinner

UsageSpinner::UsageSpinner(QWidget* parent) : QWidget(parent) {
  setAccessibleName(tr("Loading"));
  turn.setStartValue(0.0);
  turn.setEndValue(360.0);
  turn.setDuration(900);
  // -1 repeats the turn until stop is called.
  turn.setLoopCount(-1);
  connect(&turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void UsageSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // With reduced motion the arc is still drawn, but stands still.
  if (!FramePacing::reducedMotion()) turn.start();
}

void UsageSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Stopping here spares the timer and the repaint requests while nothing can be seen.
  turn.stop();
}

void UsageSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Brand::of(this).accent, 3.5, Qt::SolidLine, Qt::RoundCap));
  const QRectF box(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
  // drawArc counts in sixteenths of a degree, anticlockwise, so the minus sign makes the arc turn
  // clockwise: 90 degrees become -1440.
  const int start = int(-turn.currentValue().toDouble() * 16);
  painter.drawArc(box, start, 270 * 16);
}
