/*
 * Moves a displayed number towards its target and paints it as text. setValue stores the target,
 * announces it at once, then either jumps or starts the ticker. Each tick eases `shown` between
 * `from` and `to` and hands it to showValue, which decides whether to repaint. The subclasses
 * supply textOf, used both for that decision and for speech, and paint shownValue() themselves.
 */
#include "app/elements/rolling_value.h"

#include <algorithm>

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>

#include "app/core/format.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/painted_text.h"

RollingValue::RollingValue(double value, int durationMs, Builder builder, QWidget* parent)
    : QWidget(parent),
      duration(durationMs),
      builder(std::move(builder)),
      from(value),
      to(value),
      shown(value),
      ticker(this, [this](std::chrono::milliseconds elapsed) { _tick(elapsed); }) {}

void RollingValue::setValue(double value) {
  // Compared with the target, not with `shown`, so setting the same number again in mid-glide does
  // not restart the glide.
  if (value == to) return;
  to = value;
  announce();
  if (FramePacing::reducedMotion() || duration <= 0) {
    // A glide started earlier would overwrite the jump on its next tick. Taking this branch for a
    // duration of 0 also keeps _tick from dividing by it.
    ticker.stop();
    shown = value;
    showValue(shown);
    return;
  }
  from = shown;  // a new number in mid-glide starts from what is shown now
  ticker.start();
}

// Only the base textOf reads `format`, so a subclass with its own textOf is unaffected by it.
void RollingValue::setTextOf(std::function<QString(double)> value) {
  format = std::move(value);
  PaintedText::expose(this);
  announce();
}

QString RollingValue::textOf(double value) const { return format ? format(value) : QString(); }

QString RollingValue::spokenText() const { return accessibleName(); }

void RollingValue::announce() { PaintedText::setText(this, textOf(to)); }

void RollingValue::showValue(double value) {
  if (builder) builder(value);
  const QString text = builder ? QString() : textOf(value);
  // An empty text never counts as unchanged, so a widget with a builder, or with no text at all,
  // repaints on every call.
  if (!text.isEmpty() && text == drawnText) return;
  drawnText = text;
  update();
}

void RollingValue::_tick(std::chrono::milliseconds elapsed) {
  if (drawnText.isNull()) drawnText = textOf(shown);  // on screen before the first frame
  const double t = std::min(1.0, double(elapsed.count()) / duration);
  // Halfway through, t = 0.5 eases to 1 − 0.5³ = 0.875, so a glide from 0 to 100 shows 87.5. The
  // last frame takes `to` itself, leaving no rounding error behind.
  shown = t >= 1 ? to : from + (to - from) * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
  if (t >= 1) ticker.stop();
  showValue(shown);
}

// ---- AnimatedValue

AnimatedValue::AnimatedValue(double bytes, TextStyle style, int maxLines, QWidget* parent)
    : RollingValue(bytes, kDurationMs, {}, parent), style(std::move(style)), maxLines(maxLines) {
  // Done here and not in the base constructor, where the virtual call would still reach the base
  // textOf instead of this class's.
  PaintedText::expose(this);
  announce();
}

QString AnimatedValue::text() const { return formatBytes(shownValue()); }

QString AnimatedValue::textOf(double value) const { return formatBytes(value); }

QFont AnimatedValue::_font() const { return style.font(font(), userTextScale()); }

QSize AnimatedValue::sizeHint() const {
  // Wide enough for the widest text of the target's unit, so the glide does not shake the layout.
  const QFontMetricsF metrics(_font());
  const double widest = std::max(metrics.horizontalAdvance(formatBytes(value())), metrics.horizontalAdvance(text()));
  return QSize(int(std::ceil(widest)) + 1, int(std::ceil(metrics.height())));
}

void AnimatedValue::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(_font());
  painter.setPen(style.color.value_or(palette().color(QPalette::WindowText)));
  const int flags = maxLines == 1 ? Qt::TextSingleLine : Qt::TextWordWrap;
  painter.drawText(rect(), int(Qt::AlignLeft | Qt::AlignVCenter) | flags, text());
}

// ---- SpeedText

SpeedText::SpeedText(double bytesPerSecond, bool bits, QWidget* parent)
    : RollingValue(bytesPerSecond, kDurationMs, {}, parent), bits(bits) {
  PaintedText::expose(this);
  announce();
}

QString SpeedText::textOf(double value) const { return formatLiveSpeed(bits, value).toString(); }

void SpeedText::setBits(bool value) {
  bits = value;
  // The number stays the same, so setValue would return early; the new unit changes the text and
  // its width, hence the explicit announcement, layout request and repaint.
  announce();
  updateGeometry();
  update();
}

QFont SpeedText::_numberFont() const {
  TextStyle number;
  number.size = kNumberSize;
  number.weight = QFont::Bold;
  return number.font(font(), userTextScale());
}

QFont SpeedText::_unitFont() const {
  return Theme::of(this).textTheme.titleSmall.withWeight(QFont::DemiBold).font(font(), userTextScale());
}

QSize SpeedText::sizeHint() const {
  const QFontMetricsF number(_numberFont());
  const QFontMetricsF unit(_unitFont());
  const SpeedParts parts = formatLiveSpeed(bits, std::max(shownValue(), value()));
  const double width = number.horizontalAdvance(parts.number) + kUnitGap + unit.horizontalAdvance(parts.unit);
  // Line height 1: the number's line is its size, not its font's natural height.
  return QSize(int(std::ceil(width)) + 1, int(std::ceil(kNumberSize * userTextScale())));
}

void SpeedText::paintEvent(QPaintEvent*) {
  const SpeedParts parts = formatLiveSpeed(bits, shownValue());
  const QFont numberFont = _numberFont();
  const QFontMetricsF number(numberFont);
  // Centres the ascent-plus-descent box in the widget: with height 36, ascent 34 and descent 9 the
  // baseline lies at (36 + 34 − 9) ÷ 2 = 30.5.
  const double baseline = (height() + number.ascent() - number.descent()) / 2.0;
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QColor text = Theme::of(this).colorScheme.onSurface;
  painter.setFont(numberFont);
  painter.setPen(text);
  painter.drawText(QPointF(0, baseline), parts.number);
  QColor unitColor = text;
  unitColor.setAlphaF(float(kUnitOpacity));
  painter.setFont(_unitFont());
  painter.setPen(unitColor);
  painter.drawText(QPointF(number.horizontalAdvance(parts.number) + kUnitGap, baseline), parts.unit);
}
