/*
 * Paints an icon and label chip whose colour and size move from an old look to a new one. A single
 * animation drives both: a setter saves the look of the moment, restarts the animation and then
 * stores the new value, and shownColor and sizeHint blend between the two while it runs. When it
 * is not running they return the target directly.
 */
#include "app/elements/pill.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/theme/color_scheme.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/painted_text.h"

Pill::Pill(QString icon, QString label, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), icon(std::move(icon)), text(std::move(label)), color(std::move(color)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  PaintedText::expose(this);
  PaintedText::setText(this, text);
  change.setStartValue(0.0);
  change.setEndValue(1.0);
  change.setDuration(kChangeMs);
  change.setEasingCurve(QEasingCurve::InOutCubic);
  // The size hint changes with each step, so the layout has to be told as well as the painting.
  connect(&change, &QVariantAnimation::valueChanged, this, [this] {
    updateGeometry();
    update();
  });
}

void Pill::setIcon(const QString& value) {
  icon = value;
  update();
}

void Pill::setLabel(const QString& value) {
  if (value == text) return;
  // Must come before the new text is stored, since it measures the old one.
  _glide();
  text = value;
  PaintedText::setText(this, text);
  updateGeometry();
}

void Pill::setColor(std::optional<QColor> value) {
  if (value == color) return;
  _glide();
  color = std::move(value);
}

void Pill::_glide() {
  // Both are read before stop(), because a stopped animation makes them report the target. A
  // change made halfway through another therefore starts from the blended look, without a jump.
  fromColor = shownColor();
  fromSize = sizeHint();
  change.stop();
  change.start();
}

// Looked up at each call, so a pill without its own colour follows the theme.
QColor Pill::_targetColor() const { return color.value_or(Theme::of(this).mutedText()); }

QColor Pill::shownColor() const {
  if (change.state() != QAbstractAnimation::Running) return _targetColor();
  return lerpColor(fromColor, _targetColor(), change.currentValue().toDouble());
}

QFont Pill::_font() const {
  return Theme::of(this).textTheme.labelMedium.withWeight(QFont::Bold).font(font(), userTextScale());
}

QSize Pill::_naturalSize() const {
  const QFontMetricsF metrics(_font());
  // 24 + 16 + 6 = 46 besides the label, so a label 50.4 wide gives 97 after rounding up.
  const double width = 2 * kPaddingX + kIconSize + kGap + metrics.horizontalAdvance(text);
  const double height = 2 * kPaddingY + std::max<double>(kIconSize, metrics.height());
  return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize Pill::sizeHint() const {
  const QSize natural = _naturalSize();
  if (change.state() != QAbstractAnimation::Running) return natural;
  const double t = change.currentValue().toDouble();
  // Halfway from 100 to 60 wide this gives 80.
  return QSize(int(std::lround(fromSize.width() + (natural.width() - fromSize.width()) * t)),
               int(std::lround(fromSize.height() + (natural.height() - fromSize.height()) * t)));
}

void Pill::paintEvent(QPaintEvent*) {
  const QColor tone = shownColor();
  QColor background = tone;
  // Scales the tone's own alpha, so a half-clear tone gets a background at 0.06.
  background.setAlphaF(float(tone.alphaF() * kBackgroundOpacity));
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Capped at half the height for round ends: a pill 30 high uses 15, not 40.
  const double radius = std::min<double>(kRadius, height() / 2.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  const QRectF iconBox(kPaddingX, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  AppIcons::paint(painter, iconBox, icon, tone);
  painter.setFont(_font());
  painter.setPen(tone);
  const QRectF textBox(iconBox.right() + kGap, 0, width() - iconBox.right() - kGap - kPaddingX, height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
