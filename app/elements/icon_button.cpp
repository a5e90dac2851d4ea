/*
 * Paints a round icon button on top of QAbstractButton, which holds the pressed, enabled and focus
 * state and sends out the clicks. Each paint reads that state and the theme afresh and draws the
 * hover disc, the icon and the focus ring in that order.
 */
#include "app/elements/icon_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/theme/theme.h"

IconButton::IconButton(const QString& icon, const QString& name, QWidget* parent)
    : QAbstractButton(parent), iconName(icon) {
  setToolTip(name);
  setAccessibleName(name);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFixedSize(kSize, kSize);
}

void IconButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isEnabled() && (underMouse() || isDown())) {
    QColor hover = theme.colorScheme.onSurface;
    hover.setAlphaF(isDown() ? 0.12f : 0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawEllipse(QRectF(rect()));
  }
  QColor colour = theme.colorScheme.onSurface;
  if (!isEnabled()) colour.setAlphaF(0.38f);
  // (40 − 20) / 2 = 10 on each side, which centres the icon.
  const double inset = (kSize - kIconSize) / 2.0;
  AppIcons::paint(painter, QRectF(inset, inset, kIconSize, kIconSize), iconName, colour, AppIcon::kDefaultStroke);
  if (hasFocus()) {
    painter.setPen(QPen(theme.colorScheme.onSurface, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and straddles its path, so pulling the ellipse in by 1 keeps the whole
    // ring inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void IconButton::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is left out so that a held key clicks once.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}
