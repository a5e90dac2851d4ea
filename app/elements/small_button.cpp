/*
 * Sizes and paints a push button in layers: fill, hover or press tint, focus ring, then label.
 * Both kinds take the same path and differ in padding, fill and foreground colour.
 */
#include "app/elements/small_button.h"

#include <QPainter>

#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

SmallButton::SmallButton(Kind kind, const QString& label, QWidget* parent) : QPushButton(label, parent), kind(kind) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Makes Qt repaint when the pointer enters or leaves, which the underMouse() tint in paintEvent
  // relies on.
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SmallButton::_font() const {
  return appTextTheme().labelLarge.withWeight(QFont::Bold).font(font(), userTextScale());
}

QSize SmallButton::sizeHint() const {
  const QFontMetrics metrics(_font());
  const int padding = kind == Kind::filled ? 20 : 12;
  // A label 18 high needs 18 + 16 = 34, so kHeight wins with 40; at 30 high the button grows to
  // 46.
  return {metrics.horizontalAdvance(text()) + 2 * padding, std::max(kHeight, metrics.height() + 16)};
}

void SmallButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The focus ring's pen is 2 wide and straddles the outline, so this inset keeps its outer half
  // inside the widget.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = box.height() / 2;
  const bool filled = kind == Kind::filled;
  const QColor foreground = filled ? theme.brand.onFill : theme.brand.accentText;
  painter.setPen(Qt::NoPen);
  if (filled) {
    painter.setBrush(theme.brand.fill);
    painter.drawRoundedRect(box, radius, radius);
  }
  if (underMouse() || isDown()) {
    QColor tint = foreground;
    tint.setAlphaF(isDown() ? 0.16f : 0.08f);
    painter.setBrush(tint);
    painter.drawRoundedRect(box, radius, radius);
  }
  if (hasFocus()) {
    painter.setPen(QPen(theme.colorScheme.onSurface, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, radius, radius);
  }
  painter.setFont(_font());
  painter.setPen(foreground);
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}
