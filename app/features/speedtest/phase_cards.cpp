/*
 * Shows one card that follows the phase of a test: the last result while idle, the error after a
 * failure, and the graphs otherwise. PhaseCard swaps its content only when the kind of card
 * changes, then passes the current values to whichever card is shown. The graph card does the same
 * one level down, switching between a live graph and two finished halves. Heights travel the other
 * way: the content's natural height becomes the height PhaseCard asks for, eased from the old one
 * while the resize animation runs.
 */
#include "app/features/speedtest/phase_cards.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/theme.h"
#include "app/elements/area_chart.h"
#include "app/elements/value_switcher.h"
#include "app/features/speedtest/speed_test_text.h"

using SpeedTestText::types;

namespace {

// Stacked pages and card contents must be widgets, so a bare layout gets one to live in. The
// holder has no parent yet: the caller has to add it to something that takes ownership.
QWidget* holding(QLayout* layout) {
  auto* holder = new QWidget;
  holder->setLayout(layout);
  layout->setContentsMargins(0, 0, 0, 0);
  return holder;
}

void setColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace

// ---- Legend

Legend::Legend(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

QFont Legend::_font() const { return SpeedTestText::font(types().labelMedium.withWeight(QFont::DemiBold), font()); }

void Legend::setSeries(const QString& label, const QColor& value) {
  // The graph card sets the series on each update while measuring; an unchanged one must not cause
  // a new layout and repaint.
  if (label == text && value == colour) return;
  text = label;
  colour = value;
  setAccessibleName(text);
  updateGeometry();
  update();
}

QSize Legend::sizeHint() const {
  const QFontMetricsF metrics(_font());
  // The size policy is fixed, so the text never gets more room than this; the width is rounded up
  // and given one spare pixel.
  return {int(std::ceil(kDot + kGap + metrics.horizontalAdvance(text))) + 1, int(std::ceil(metrics.height()))};
}

void Legend::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(0, (height() - kDot) / 2.0, kDot, kDot));
  painter.setFont(_font());
  painter.setPen(colour);
  painter.drawText(QRectF(kDot + kGap, 0, width() - kDot - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// ---- SampleGraph

SampleGraph::SampleGraph(int height, qsizetype minimumSamples, QWidget* parent)
    : QWidget(parent),
      minimumSamples(minimumSamples),
      pages(new QStackedLayout(this)),
      graph(new AreaChart({})),
      waiting(SpeedTestText::label({}, types().bodySmall, true)) {
  setFixedHeight(height);
  waiting->setAlignment(Qt::AlignCenter);
  // The first page added becomes the current one, so the text shows until there are enough
  // samples.
  pages->addWidget(waiting);
  pages->addWidget(graph);
}

// Below the minimum the placeholder shows and the chart keeps its old inputs unseen. With a
// minimum of 2, as in the live graph, a single sample still shows the text.
void SampleGraph::showSamples(const QList<double>& samples, const QColor& colour, const QString& placeholder) {
  const bool draw = samples.size() >= minimumSamples;
  waiting->setText(placeholder);
  pages->setCurrentWidget(draw ? static_cast<QWidget*>(graph) : waiting);
  if (!draw) return;
  const AreaChart::Inputs& shown = graph->inputs();
  // Compares with what the chart already holds, so an update without new samples does not set its
  // inputs again. The page has been switched by now, so returning here still leaves the chart
  // visible.
  if (!shown.series.isEmpty() && shown.series.front() == samples && shown.colours == QList<QColor>{colour}) return;
  AreaChart::Inputs inputs;
  inputs.series = {samples};
  inputs.colours = {colour};
  graph->setInputs(std::move(inputs));
}

bool SampleGraph::isDrawing() const { return pages->currentWidget() == graph; }

// The label keeps its text while the chart covers it, hence the check for what is actually on
// show.
QString SampleGraph::placeholder() const { return isDrawing() ? QString() : waiting->text(); }

// ---- ResultHalf

ResultHalf::ResultHalf(const QString& icon, const QString& label, QWidget* parent)
    : QWidget(parent),
      arrow(new AppIcon(icon, 16)),
      valueText(SpeedTestText::label({}, types().labelLarge, true)),
      samples(new SampleGraph(kGraphHeight, kMinimumSamples)) {
  valueText->setWordWrap(false);
  auto* name = SpeedTestText::label(label, types().labelLarge.withWeight(QFont::DemiBold));
  name->setWordWrap(false);
  name->setMinimumWidth(0);
  // The name gives way when the half is narrow: it takes only the room left over, while the speed
  // beside it keeps its full width.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(arrow);
  top->addWidget(name, 1);
  top->addWidget(valueText);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addLayout(top);
  column->addWidget(samples);
}

void ResultHalf::showResult(const QList<double>& values, std::optional<double> mbps, TestUnit unit,
                            const QColor& colour) {
  if (arrow->color() != colour) arrow->setColor(colour);
  valueText->setText(mbps ? testSpeedValue(unit, *mbps) : QString());
  samples->showSamples(values, colour, QStringLiteral("—"));
}

QString ResultHalf::value() const { return valueText->text(); }

// ---- GraphCard

GraphCard::GraphCard(QWidget* parent)
    : GlassCard(new QWidget, {18, 16, 18, 16}, 24, parent),
      pages(new QStackedLayout),
      legendWidget(new Legend),
      live(new SampleGraph(kGraphHeight, 2)),
      down(new ResultHalf(QStringLiteral("arrow-down"), tr("Download"))),
      up(new ResultHalf(QStringLiteral("arrow-up"), tr("Upload"))) {
  setObjectName(QStringLiteral("test-graph"));
  auto* header = new QHBoxLayout;
  header->addWidget(SpeedTestText::label(tr("Live speed"), types().titleSmall.withWeight(QFont::Bold)), 1);
  header->addWidget(legendWidget);
  auto* measuring = new QVBoxLayout;
  measuring->setSpacing(12);
  measuring->addLayout(header);
  measuring->addWidget(live);
  auto* halves = new QHBoxLayout;
  halves->setSpacing(16);
  halves->addWidget(down, 1);
  halves->addWidget(up, 1);
  // The order of the pages is relied on elsewhere: index 0 is the measuring page and index 1 the
  // finished one, for both isDone and showValues.
  pages->addWidget(holding(measuring));
  pages->addWidget(holding(halves));
  content()->setLayout(pages);
}

bool GraphCard::isDone() const { return pages->currentIndex() == 1; }

void GraphCard::showValues(const SpeedTestController& controller, TestUnit unit) {
  const Brand& brand = Brand::of(this);
  const TestPhase phase = controller.phase();
  pages->setCurrentIndex(phase == TestPhase::done ? 1 : 0);
  if (phase == TestPhase::done) {
    down->showResult(controller.downSamples(), controller.download(), unit, brand.download);
    up->showResult(controller.upSamples(), controller.upload(), unit, brand.upload);
    // The live page is hidden now, so its legend and graph are left as they were.
    return;
  }
  // Anything but the upload phase counts as download here, latency included; in that phase the
  // legend is hidden, since no speed is being measured yet.
  const bool uploading = phase == TestPhase::upload;
  legendWidget->setVisible(phase != TestPhase::latency);
  legendWidget->setSeries(uploading ? tr("Upload") : tr("Download"), uploading ? brand.upload : brand.download);
  live->showSamples(uploading ? controller.upSamples() : controller.downSamples(),
                    uploading ? brand.upload : brand.download,
                    phase == TestPhase::latency ? tr("Measuring latency…") : tr("Starting…"));
}

// ---- ErrorCard

ErrorCard::ErrorCard(const QString& message, QWidget* parent)
    : GlassCard(new QWidget, kPadding, 20, parent),
      text(SpeedTestText::label(message, types().bodyMedium)),
      icon(new AppIcon(QStringLiteral("warning"), 22)) {
  setObjectName(QStringLiteral("test-error"));
  auto* row = new QHBoxLayout(content());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  shake.setStartValue(0.0);
  shake.setEndValue(1.0);
  shake.setDuration(kShakeMs);
  connect(&shake, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    // Three swings a second, fading out as the entrance ends.
    const double dx = kShakeAmplitude * std::sin(2 * M_PI * kShakesPerSecond * t * kShakeMs / 1000) * (1 - t);
    const int offset = int(std::lround(dx));
    // What the left margin gains the right one loses, so the content slides sideways at a constant
    // width and its text does not wrap anew. With an offset of 3 the margins are left + 3 and
    // right - 3. At the end the fading factor is 0, which brings the margins back to their resting
    // values.
    layout()->setContentsMargins(kPadding.left() + offset, kPadding.top(), kPadding.right() - offset,
                                 kPadding.bottom());
  });
}

QString ErrorCard::message() const { return text->text(); }

void ErrorCard::showEvent(QShowEvent* event) {
  GlassCard::showEvent(event);
  icon->setColor(Theme::of(this).colorScheme.error);
  // A show event comes each time the card reappears, but the shake belongs to its first entrance
  // only. With reduced motion the flag stays unset, as no shake has been played.
  if (shaken || FramePacing::reducedMotion()) return;
  shaken = true;
  shake.start();
}

// ---- LastResult

LastResult::LastResult(QWidget* parent)
    : QWidget(parent),
      pages(new QStackedLayout(this)),
      empty(SpeedTestText::label(explanation, types().bodyMedium, true)),
      whenLine(SpeedTestText::label({}, types().bodyMedium.withWeight(QFont::DemiBold))),
      downText(SpeedTestText::label({}, types().labelLarge.withWeight(QFont::Bold))),
      upText(SpeedTestText::label({}, types().labelLarge.withWeight(QFont::Bold))) {
  setObjectName(QStringLiteral("test-last-result"));
  empty->setAlignment(Qt::AlignCenter);
  for (QLabel* speed : {downText, upText}) speed->setWordWrap(false);
  auto* speeds = new QHBoxLayout;
  speeds->setSpacing(4);
  speeds->addWidget(new AppIcon(QStringLiteral("arrow-down"), 14));
  speeds->addWidget(downText);
  speeds->addSpacing(8);
  speeds->addWidget(new AppIcon(QStringLiteral("arrow-up"), 14));
  speeds->addWidget(upText);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(new AppIcon(QStringLiteral("clock"), 18), 0, Qt::AlignVCenter);
  row->addWidget(whenLine, 1);
  row->addLayout(speeds);
  auto* card = new GlassCard(holding(row), {16, 14, 16, 14}, 20);
  // Index 0 is the explanation and index 1 the card, as showResult and hasResult expect.
  pages->addWidget(empty);
  pages->addWidget(card);
}

QString LastResult::whenText(const SpeedTestResult& result) {
  return QStringLiteral("Last test · ") + formatWhen(result.time, SpeedTestText::uses24HourClock());
}

void LastResult::showResult(const std::optional<SpeedTestResult>& newest, TestUnit unit) {
  pages->setCurrentIndex(newest ? 1 : 0);
  if (!newest) return;
  whenLine->setText(whenText(*newest));
  downText->setText(testSpeedValue(unit, newest->download));
  upText->setText(testSpeedValue(unit, newest->upload));
  const Brand& brand = Brand::of(this);
  // The constructor keeps no pointers to the arrows, so they are found by icon name. The clock
  // matches neither name and keeps its colour.
  const QList<AppIcon*> arrows = findChildren<AppIcon*>();
  for (AppIcon* arrow : arrows) {
    if (arrow->name() == QLatin1String("arrow-down")) arrow->setColor(brand.download);
    if (arrow->name() == QLatin1String("arrow-up")) arrow->setColor(brand.upload);
  }
  setColour(downText, brand.downloadText);
  setColour(upText, brand.uploadText);
}

bool LastResult::hasResult() const { return pages->currentIndex() == 1; }
QString LastResult::when() const { return hasResult() ? whenLine->text() : QString(); }
QString LastResult::speeds() const { return downText->text() + u' ' + upText->text(); }

// ---- PhaseCard

PhaseCard::PhaseCard(QWidget* parent) : QWidget(parent), switcher(new ValueSwitcher(kChangeMs, this)) {
  setObjectName(QStringLiteral("test-phase-card"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  resize.setStartValue(0.0);
  resize.setEndValue(1.0);
  resize.setDuration(kChangeMs);
  resize.setEasingCurve(QEasingCurve::OutCubic);
  // Each step makes the parent layout ask for the height again, which is what moves the card's
  // edge.
  connect(&resize, &QVariantAnimation::valueChanged, this, [this] { updateGeometry(); });
  // The last step still arrives while the animation is running. Once it has stopped,
  // heightForWidth returns the plain natural height, so the layout must ask one final time.
  connect(&resize, &QVariantAnimation::finished, this, [this] { updateGeometry(); });
}

std::optional<PhaseCard::Kind> PhaseCard::kind() const {
  // Before the first card there is no value to read, and an unset one would convert to 0 and pass
  // for a real kind. An empty answer differs from every kind, so the first showValues creates a
  // card.
  if (!switcher->content()) return std::nullopt;
  return Kind(switcher->value().toInt());
}

QWidget* PhaseCard::current() const { return switcher->content(); }

void PhaseCard::showValues(const SpeedTestController& controller, TestUnit unit,
                           const std::optional<SpeedTestResult>& newest) {
  const TestPhase phase = controller.phase();
  // Taken before the content is swapped or refilled, to tell at the end whether the height needed
  // has changed.
  const int naturalBefore = _naturalHeight(width());
  // Every phase other than idle and failed maps to the graph card, the finished one included, so
  // the end of a test changes the page inside that card and not the card itself.
  const Kind wanted = phase == TestPhase::idle     ? Kind::lastResult
                      : phase == TestPhase::failed ? Kind::error
                                                   : Kind::graph;
  if (kind() != wanted) {
    // The height on screen, not the natural one: a change in the middle of a glide carries on from
    // where the edge is now. The very first card has nothing to glide from and appears at full
    // size.
    const int from = switcher->content() ? height() : -1;
    // The error text is read once, as its card is made; the other two kinds get their values
    // further down.
    QWidget* made = wanted == Kind::lastResult ? static_cast<QWidget*>(new LastResult)
                    : wanted == Kind::error
                        ? static_cast<QWidget*>(new ErrorCard(controller.error().value_or(QString())))
                        : new GraphCard;
    switcher->setContent(int(wanted), made);
    if (from >= 0 && !FramePacing::reducedMotion()) {
      resizeFrom = from;
      // Starting an animation that already runs does nothing, so it is stopped first to begin
      // again from 0.
      resize.stop();
      resize.start();
    }
  }
  // The current card is looked up after the swap, so one made above is filled in the same call,
  // before its height is measured. An error card matches neither cast.
  if (auto* graph = qobject_cast<GraphCard*>(current())) graph->showValues(controller, unit);
  if (auto* last = qobject_cast<LastResult*>(current())) last->showResult(newest, unit);
  // A test's ticks leave the card's height as it was; laying out the page anew on each would cost more
  // than drawing it.
  if (_naturalHeight(width()) != naturalBefore || resize.state() == QAbstractAnimation::Running) updateGeometry();
  // Needed even when the card's own size stays the same, since no resize event would then place
  // the new content.
  _place();
}

// The content keeps its own height at the top; while the card's area glides it clips the content.
void PhaseCard::_place() { switcher->setGeometry(0, 0, width(), _naturalHeight(width())); }

void PhaseCard::resizeEvent(QResizeEvent*) { _place(); }

int PhaseCard::_naturalHeight(int width) const {
  const QWidget* shown = switcher->content();
  if (!shown) return 0;
  // Content with wrapping text grows taller as it gets narrower, so its height is asked for at the
  // given width; other content has one preferred height.
  return shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
}

int PhaseCard::heightForWidth(int width) const {
  const int natural = _naturalHeight(width);
  if (resize.state() != QAbstractAnimation::Running) return natural;
  // Gliding from 120 to a natural height of 200, an eased progress of 0.75 gives 120 + 80 * 0.75 =
  // 180. The target is measured afresh on each call, so content that changes during the glide is
  // still met exactly at its end.
  return int(std::lround(resizeFrom + (natural - resizeFrom) * resize.currentValue().toDouble()));
}

QSize PhaseCard::sizeHint() const { return {switcher->sizeHint().width(), heightForWidth(width())}; }
