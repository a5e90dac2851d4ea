#include "app/elements/action_button.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

namespace {

constexpr double kFocusRingWidth = 2.5;

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(colour.alphaF() * alpha));
  return colour;
}

}  // namespace

ActionButton::ActionButton(Kind kind, QString icon, const QString& label, QWidget* parent)
    : QPushButton(label, parent), look(kind), icon(std::move(icon)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (!label.isEmpty()) setAccessibleName(label);
  turn.setStartValue(0.0);
  turn.setEndValue(360.0);
  turn.setDuration(kTurnMs);
  turn.setLoopCount(-1);
  connect(&turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ActionButton::setForeground(std::optional<QColor> colour) {
  foreground = colour;
  update();
}

void ActionButton::setBusy(bool value) {
  if (value == busy) return;
  busy = value;
  if (busy && !FramePacing::reducedMotion())
    turn.start();
  else
    turn.stop();
  update();
}

QFont ActionButton::_font() const {
  const Theme& theme = Theme::of(this);
  const TextStyle style =
      look == Kind::filled ? theme.components.filledButton.text : theme.textTheme.labelLarge.withWeight(QFont::Bold);
  return style.font(font(), userTextScale());
}

int ActionButton::_paddingX() const { return look == Kind::text ? 12 : 20; }

QSize ActionButton::sizeHint() const {
  const double scale = std::max(1.0, userTextScale());
  const int height = int(std::ceil(kHeight * std::min(scale, 1.5)));
  if (text().isEmpty()) return {height, height};
  const QFontMetricsF metrics(_font());
  const double iconPart = icon.isEmpty() ? 0 : kIconSize + kIconGap;
  return {int(std::ceil(2 * _paddingX() + iconPart + metrics.horizontalAdvance(text()))), height};
}

QColor ActionButton::_foreground() const {
  const Theme& theme = Theme::of(this);
  QColor colour = foreground.value_or(look == Kind::filled ? theme.brand.onFill : theme.brand.accentText);
  if (!text().isEmpty() || foreground || look != Kind::text) return isEnabled() ? colour : withAlpha(colour, 0.45);
  colour = theme.mutedText();  // a plain icon button
  return isEnabled() ? colour : withAlpha(colour, 0.45);
}

void ActionButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = text().isEmpty() ? box.height() / 2 : theme.components.filledButton.radius;
  const QColor ink = _foreground();

  QColor fill = Qt::transparent;
  if (look == Kind::filled) fill = theme.brand.fill;
  if (look == Kind::tonal) fill = withAlpha(theme.brand.accent, 0.16);
  if (!isEnabled() && look != Kind::text) fill = withAlpha(fill, 0.45);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);
  if (isEnabled() && (underMouse() || isDown())) {
    painter.setBrush(withAlpha(ink, isDown() ? 0.12 : 0.08));
    painter.drawRoundedRect(box, radius, radius);
  }
  if (hasFocus()) {
    const double half = kFocusRingWidth / 2;
    painter.setPen(QPen(theme.colorScheme.onSurface, kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
  }

  const QFontMetricsF metrics(_font());
  const double labelWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
  const double iconPart = icon.isEmpty() ? 0 : kIconSize + (text().isEmpty() ? 0 : kIconGap);
  double x = box.center().x() - (iconPart + labelWidth) / 2;
  if (!icon.isEmpty()) {
    const QRectF iconBox(x, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
    if (busy) {
      const double inset = (kIconSize - kSpinnerSize) / 2.0 + 1;
      const QRectF ring = iconBox.adjusted(inset, inset, -inset, -inset);
      const double angle = turn.state() == QAbstractAnimation::Running ? turn.currentValue().toDouble() : 0.0;
      painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
      painter.setBrush(Qt::NoBrush);
      painter.drawArc(ring, int(-angle * 16), 270 * 16);
    } else {
      AppIcons::paint(painter, iconBox, icon, ink, AppIcon::kDefaultStroke);
    }
    x += iconPart;
  }
  if (!text().isEmpty()) {
    painter.setFont(_font());
    painter.setPen(ink);
    painter.drawText(QRectF(x, box.top(), labelWidth + 1, box.height()), Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
}
