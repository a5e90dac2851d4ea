/*
 * Builds the cards of the live page and moves new numbers into them without rebuilding their
 * layouts. Values come in through showValues and the set methods, are formatted here or handed on
 * as raw numbers, and end in small child widgets that draw them. Several setters remember what
 * they last showed and return early or skip the costly part when nothing differs. Colours are read
 * from the Brand in those same calls, so a theme change reaches the arrows, graph, fills and
 * border with the next value shown.
 */
#include "app/features/live/live_screen_parts.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/area_chart.h"
#include "app/elements/bouncing_arrow.h"
#include "app/elements/painted_text.h"
#include "app/elements/rolling_value.h"
#include "app/features/live/live_controller.h"
#include "app/features/live/live_controls.h"

namespace {

// The theme is built on the first call and kept, so no text style is made during static
// initialisation, before the application object exists.
const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// The layout is installed on `owner`, which must not have one yet: Qt refuses a second layout on
// the same widget. The widget then owns it.
QVBoxLayout* column(QWidget* owner, int spacing) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// ---- Direction

Direction::Direction(const QString& label, const QString& arrowIcon, QWidget* parent)
    : QWidget(parent),
      arrowSlot(new QWidget(this)),
      arrowWidget(new BouncingArrow(arrowIcon, Qt::transparent, false, arrowSlot)),
      arrowIcon(arrowIcon),
      rate(new FittedSpeedText) {  // parented below the label, so screen readers read the label first
  // The slot keeps the arrow's place in the row, so setRate can swap the arrow inside it without
  // touching the outer layout.
  arrowSlot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* slotLayout = column(arrowSlot, 0);
  slotLayout->addWidget(arrowWidget);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(arrowSlot);
  top->addWidget(new OneLineText(label, types().titleSmall.withWeight(QFont::DemiBold), QPalette::PlaceholderText));
  auto* layout = column(this, 10);
  layout->addLayout(top);
  layout->addWidget(rate);
}

// The arrow is built transparent and `arrowColor` starts as an invalid colour, so the first call
// with a real colour already replaces the arrow. After that the replacement happens only when the
// colour differs from the last one.
void Direction::setRate(double bytesPerSecond, bool unitBits, const QColor& color) {
  if (color != arrowColor) {
    // The arrow takes its colour once; a new theme brings a new arrow in the same state.
    const bool moving = arrowWidget->isActive();
    // Deleting the child also takes it out of the slot's layout, so the new arrow does not end up
    // beside the old one. A pointer obtained from arrow() earlier is dangling from here on.
    delete arrowWidget;
    arrowWidget = new BouncingArrow(arrowIcon, color, moving, arrowSlot);
    arrowSlot->layout()->addWidget(arrowWidget);
    arrowColor = color;
  }
  // The comparison is strict: at exactly 2048 bytes per second the arrow rests, at 2049 it moves.
  arrowWidget->setActive(bytesPerSecond > kActiveAbove);
  if (unitBits != bits) {
    bits = unitBits;
    rate->speed()->setBits(bits);
  }
  // Unit and value are both in place before refit, so the text is fitted to what will really be
  // shown.
  rate->speed()->setValue(bytesPerSecond);
  rate->refit();
}

// ---- HeroCard

HeroCard::HeroCard(QWidget* parent)
    : GlassCard(new QWidget, {20, 20, 20, 16}, 24, parent),
      downloadHalf(new Direction(tr("Download"), QStringLiteral("arrow-down"))),
      uploadHalf(new Direction(tr("Upload"), QStringLiteral("arrow-up"))),
      chart(new AreaChart({})) {
  auto* divider = new QWidget;
  divider->setFixedSize(1, 56);
  // Filling from a palette role lets the one-pixel line follow palette changes without any
  // painting code.
  divider->setAutoFillBackground(true);
  divider->setBackgroundRole(QPalette::Mid);
  auto* halves = new QHBoxLayout;
  halves->setSpacing(16);
  // Equal stretch gives both directions the same width however long either rate becomes.
  halves->addWidget(downloadHalf, 1);
  halves->addWidget(divider, 0, Qt::AlignVCenter);
  halves->addWidget(uploadHalf, 1);

  auto* ends = new QHBoxLayout;
  const TextStyle small = types().labelSmall;
  ends->addWidget(new OneLineText(tr("60s ago"), small, QPalette::PlaceholderText));
  ends->addWidget(new OneLineText(tr("now"), small, QPalette::PlaceholderText, Qt::AlignRight));

  auto* layout = column(content(), 0);
  layout->addLayout(halves);
  layout->addSpacing(16);
  layout->addWidget(chart);
  layout->addSpacing(6);
  layout->addLayout(ends);
}

void HeroCard::showValues(const LiveController& live, bool bits) {
  const Brand& brand = Brand::of(this);
  downloadHalf->setRate(live.rx(), bits, brand.download);
  uploadHalf->setRate(live.tx(), bits, brand.upload);
  AreaChart::Inputs inputs;
  // Both texts go into one arg call, which fills the places in a single pass, so nothing inside
  // the first text can be taken for a placeholder.
  inputs.label = tr("Live speed over the last 60 seconds. Now: download %1, upload %2")
                     .arg(formatLiveSpeed(bits, live.rx()).toString(), formatLiveSpeed(bits, live.tx()).toString());
  // Series and colours are matched by position: received first with the download colour, then sent
  // with the upload colour. Keep both lists in the same order.
  inputs.series = {live.rxHistory(), live.txHistory()};
  inputs.colours = {brand.download, brand.upload};
  inputs.slide = true;
  // The floor keeps a nearly idle minute from being stretched to the full height of the graph.
  inputs.minimumPeak = kGraphFloor;
  inputs.grid = true;
  chart->setInputs(std::move(inputs));
}

void HeroCard::setGraphHeight(int height) { chart->setFixedHeight(height); }

// ---- UsageTile

UsageTile::UsageTile(const QString& icon, const QString& label, QWidget* parent)
    : GlassCard(new QWidget, {16, 16, 16, 16}, 20, parent),
      iconWidget(new AppIcon(icon, 18)),
      total(new AnimatedValue(0, types().titleLarge.withWeight(QFont::Bold))),
      detailLine(wrappingText({}, types().bodySmall, QPalette::PlaceholderText)) {
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(iconWidget);
  top->addWidget(new OneLineText(label, types().labelLarge.withWeight(QFont::DemiBold), QPalette::PlaceholderText));
  auto* layout = column(content(), 6);
  layout->addLayout(top);
  layout->addSpacing(4);
  layout->addWidget(total);
  layout->addWidget(detailLine);
  // The stretch takes up spare height, so the texts stay at the top when the tile is made taller
  // than it needs.
  layout->addStretch();
}

QString UsageTile::detailText(double received, double sent) {
  auto part = [](const QString& arrow, double bytes) {
    // Joining before replacing covers both the space after the arrow and those inside the
    // formatted number. The spaces between the two halves are added later and stay ordinary, which
    // leaves the line a place to wrap.
    QString text = arrow + u' ' + formatBytes(bytes);
    return text.replace(u' ', QChar(0x00A0));
  };
  return part(QStringLiteral("↓"), received) + QStringLiteral("   ") + part(QStringLiteral("↑"), sent);
}

// The large number is the sum of both parts: 1,500,000 received and 200,000 sent set it to
// 1,700,000.
void UsageTile::setBytes(double received, double sent, const QColor& iconColor) {
  if (iconWidget->color() != iconColor) iconWidget->setColor(iconColor);
  total->setValue(received + sent);
  detailLine->setText(detailText(received, sent));
}

// ---- TodayTotal

TodayTotal::TodayTotal(QWidget* parent)
    : GlassCard(new QWidget, {20, 20, 20, 20}, 24, parent),
      iconWidget(new AppIcon(QStringLiteral("bar-chart"), 22)),
      label(new OneLineText(tr("Used today"), types().titleSmall.withWeight(QFont::DemiBold))),
      total(new AnimatedValue(0, types().displaySmall.withWeight(QFont::Bold))) {
  auto* layout = column(content(), 8);
  layout->addWidget(iconWidget);
  layout->addWidget(label);
  layout->addWidget(total);
}

// The total is set before the colour check, because that check returns early on nearly every call.
// `fillColour` starts invalid, so the first call always goes on to set the gradient and text
// colours.
void TodayTotal::setTotal(double bytes) {
  total->setValue(bytes);
  const Brand& brand = Brand::of(this);
  if (brand.bigFill == fillColour) return;
  fillColour = brand.bigFill;
  QLinearGradient gradient(0, 0, 1, 1);
  // In this mode the coordinates are fractions of the painted shape, so 0,0 to 1,1 runs from
  // corner to corner at any card size.
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  gradient.setColorAt(0, brand.bigFill);
  gradient.setColorAt(1, brand.bigFillEnd);
  setGradient(gradient);
  // Changing WindowText on the content widget reaches the children that inherit it; the icon has a
  // colour of its own and is set separately.
  QPalette onFill = content()->palette();
  onFill.setColor(QPalette::WindowText, brand.onBigFill);
  content()->setPalette(onFill);
  iconWidget->setColor(brand.onBigFill);
}

// ---- Stat

Stat::Stat(QString label, QWidget* parent)
    : QWidget(parent),
      labelText(
          new OneLineText(std::move(label), types().labelMedium, QPalette::PlaceholderText, Qt::AlignHCenter, this)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // One text for the value and its label, heard in the order they are drawn.
  PaintedText::expose(this, PaintedText::Children::hidden);
}

// Measuring and painting both take the style from here, so the space reserved matches the text
// drawn.
TextStyle Stat::_valueStyle() const { return types().titleLarge.withWeight(QFont::Bold); }

void Stat::setValue(const QString& value) {
  if (value == valueText) return;
  // The old size must be taken before `valueText` changes, since sizeHint measures that member.
  const QSize before = sizeHint();
  valueText = value;
  PaintedText::setText(this, tr("%1, %2").arg(valueText, labelText->text()));
  // Relaying the page out costs more than drawing the stat, and most new values keep the width.
  if (sizeHint() != before) updateGeometry();
  // The repaint is needed even when the size is unchanged, as when 12 becomes 13 in digits of
  // equal width.
  update();
}

// The height is that of the unshrunk font, rounded up. The label below therefore stays put when a
// long value is drawn smaller.
double Stat::_valueLine() const {
  return std::ceil(QFontMetricsF(_valueStyle().font(font(), userTextScale())).height());
}

// A minimum width of 0 lets the layout squeeze the stat below its text width; paintEvent then
// shrinks the value to fit.
QSize Stat::minimumSizeHint() const { return QSize(0, int(_valueLine()) + kLabelGap + labelText->sizeHint().height()); }

// The wider of value and label wins: a value of 71.2 pixels counts as 72, and beside a label of 80
// the hint is 80.
QSize Stat::sizeHint() const {
  const double value = QFontMetricsF(_valueStyle().font(font(), userTextScale())).horizontalAdvance(valueText);
  return QSize(std::max(int(std::ceil(value)), labelText->sizeHint().width()), minimumSizeHint().height());
}

// The label is in no layout, so it is placed by hand under the value line on each resize.
void Stat::resizeEvent(QResizeEvent*) {
  labelText->setGeometry(0, int(_valueLine()) + kLabelGap, width(), labelText->sizeHint().height());
}

void Stat::paintEvent(QPaintEvent*) {
  const double line = _valueLine();
  QPainter painter(this);
  painter.setFont(_valueStyle().font(font(), fitTextScaler(this, {valueText}, _valueStyle(), width())));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRectF(0, 0, width(), line), Qt::AlignCenter | Qt::TextSingleLine, valueText);
}

// ---- SessionCard

SessionCard::SessionCard(QWidget* parent)
    : GlassCard(new QWidget, {12, 18, 12, 18}, 24, parent),
      peakRx(new Stat(tr("Peak ↓"))),
      peakTx(new Stat(tr("Peak ↑"))),
      bytes(new Stat(tr("Transferred"))) {
  auto* layout = new QHBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (Stat* stat : {peakRx, peakTx, bytes}) layout->addWidget(stat, 1);
}

// `bits` affects only the two peak speeds; the amount transferred goes through formatBytes
// whatever the unit setting.
void SessionCard::showValues(const LiveController& live, bool bits) {
  peakRx->setValue(formatLiveSpeed(bits, live.peakRx()).toString());
  peakTx->setValue(formatLiveSpeed(bits, live.peakTx()).toString());
  bytes->setValue(formatBytes(live.sessionBytes()));
}

// ---- MeterIconBox

MeterIconBox::MeterIconBox(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSize, kSize);
  fade.setDuration(kFadeMs);
  fade.setEasingCurve(QEasingCurve::InOutCubic);
  connect(&fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void MeterIconBox::setOn(bool value) {
  if (known && value == on) return;
  // This has to come before `on` changes and the fade stops, because onAmount reads both.
  const double from = known ? onAmount() : (value ? 1.0 : 0.0);
  on = value;
  known = true;
  fade.stop();
  fade.setStartValue(from);
  fade.setEndValue(on ? 1.0 : 0.0);
  // With a duration of 0 the animation reaches its end value as soon as it starts.
  fade.setDuration(FramePacing::reducedMotion() ? 0 : kFadeMs);
  fade.start();
}

double MeterIconBox::onAmount() const {
  if (fade.state() == QAbstractAnimation::Running) return fade.currentValue().toDouble();
  return on ? 1.0 : 0.0;
}

void MeterIconBox::paintEvent(QPaintEvent*) {
  const Brand& brand = Brand::of(this);
  const double amount = onAmount();
  const QRectF box(rect());
  QPainterPath shape;
  shape.addRoundedRect(box, 14, 14);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor tint = brand.accent;
  tint.setAlphaF(0.14f);
  painter.fillPath(shape, tint);
  // The gradient is laid over the constant tint with the fade amount as its opacity. Opacity goes
  // back to 1 before the icon, which blends its own colour by the same amount instead.
  painter.setOpacity(amount);
  painter.fillPath(shape, brand.bigFillGradient(box));
  painter.setOpacity(1);
  // Twelve pixels off each side of the 48-pixel box leave a 24-pixel icon.
  const QRectF icon = box.adjusted(12, 12, -12, -12);
  AppIcons::paint(painter, icon, QStringLiteral("pulse"), lerpColor(brand.accentText, brand.onBigFill, amount));
}

// ---- MeterCard

MeterCard::MeterCard(QWidget* parent)
    : GlassCard(new QWidget, {16, 16, 16, 16}, 24, parent),
      box(new MeterIconBox),
      titleText(new OneLineText({}, types().titleMedium.withWeight(QFont::Bold))),
      subtitle(wrappingText({}, types().bodySmall, QPalette::PlaceholderText)),
      toggle(new MeterSwitch) {
  toggle->setAccessibleName(tr("Panel meter"));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(titleText);
  texts->addWidget(subtitle);
  auto* layout = new QHBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  layout->addWidget(box, 0, Qt::AlignVCenter);
  layout->addLayout(texts, 1);
  layout->addWidget(toggle, 0, Qt::AlignVCenter);
  // `clicked` comes from the user, not from setChecked, so setOn can show a new state without it
  // being reported back as a choice.
  connect(toggle, &QAbstractButton::clicked, this, &MeterCard::toggledByUser);
}

// `shownOn` is empty until the first call and equals neither true nor false, so that call always
// goes through. The accent is compared too, because a theme change must renew the border even when
// the switch has not moved.
void MeterCard::setOn(bool on) {
  const QColor accent = Brand::of(this).accent;
  if (shownOn == on && shownAccent == accent) return;
  shownOn = on;
  shownAccent = accent;
  box->setOn(on);
  titleText->setText(on ? tr("Panel meter is on") : tr("Panel meter is off"));
  subtitle->setText(on ? tr("Live speed in the panel, still measuring with the window closed")
                       : tr("Turn on to see live speed in your panel"));
  setBorderColor(on ? std::optional<QColor>(accent) : std::nullopt);
  toggle->setChecked(on);
}
