/*
 * Draws a push button with an icon before its text in one of three looks. The look fills or
 * outlines the shape and picks one ink, which then serves the pressed tint, the icon and the text.
 * Measuring and painting share the same font, so the text fits the size the button asks for.
 */
#include "app/features/speedtest/rounded_action_button.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/app_icons.h"
#include "app/core/theme/theme.h"
#include "app/features/speedtest/speed_test_text.h"

RoundedActionButton::RoundedActionButton(const QString& icon, const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), iconName(icon), style(look) {
  setText(text);
  setAccessibleName(text);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Fixed both ways, so a layout gives the button its sizeHint and does not stretch it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont RoundedActionButton::_font() const {
  return SpeedTestText::font(SpeedTestText::types().titleSmall.withWeight(QFont::Bold), font());
}

QSize RoundedActionButton::sizeHint() const {
  const QFontMetricsF metrics(_font());
  const double width = kPadding.left() + kIconSize + kGap + metrics.horizontalAdvance(text()) + kPadding.right();
  const double height = kPadding.top() + std::max<double>(kIconSize, metrics.height()) + kPadding.bottom();
  return {int(std::ceil(width)), int(std::ceil(height))};
}

void RoundedActionButton::keyPressEvent(QKeyEvent* event) {
  // Enter presses as Space does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    // Accepting the event keeps Enter from travelling on to the parent, where it could trigger
    // something else.
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void RoundedActionButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  const Brand& brand = theme.brand;
  QColor ink;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke lies half on each side of its path, so without this inset the outline would be cut at
  // the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  switch (style) {
    case Look::filled:
      painter.fillPath(shape, brand.fill);
      ink = brand.onFill;
      break;
    case Look::outlined:
      painter.strokePath(shape, QPen(brand.accent, kBorderWidth));
      ink = brand.accentText;
      break;
    case Look::plain: {
      QColor tint = theme.colorScheme.onSurface;
      tint.setAlphaF(0.07f);
      painter.fillPath(shape, tint);
      ink = theme.mutedText();
      break;
    }
  }
  // An alpha of 28 out of 255 lays about 11 % of the ink over the look.
  if (isDown()) painter.fillPath(shape, QColor(ink.red(), ink.green(), ink.blue(), 28));
  if (hasFocus()) painter.strokePath(shape, QPen(theme.colorScheme.onSurface, 2));

  const QFont font = _font();
  const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
  const double contentWidth = kIconSize + kGap + textWidth;
  // Centres icon, gap and text as one group: 100 pixels of content in a width of 120 start at 10.
  const double left = (width() - contentWidth) / 2;
  AppIcons::paint(painter, QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize), iconName, ink);
  painter.setFont(font);
  painter.setPen(ink);
  // The extra pixel keeps rounding from cutting off the last glyph.
  painter.drawText(QRectF(left + kIconSize + kGap, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
}
