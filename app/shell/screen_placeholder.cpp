/*
 * Paints a heading at the top left and a large faint icon in the middle, with no child widgets.
 */
#include "app/shell/screen_placeholder.h"

#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

ScreenPlaceholder::ScreenPlaceholder(QString title, QString icon, QWidget* parent)
    : QWidget(parent), heading(std::move(title)), icon(std::move(icon)) {
  // The heading is painted, not held in a label, so assistive tools need the name set here.
  setAccessibleName(heading);
}

void ScreenPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Theme& theme = Theme::of(this);
  const QRect content = rect().marginsRemoved(pagePadding(this));
  painter.setFont(theme.textTheme.headlineSmall.font(font(), userTextScale()));
  painter.setPen(theme.colorScheme.onSurface);
  painter.drawText(content, Qt::AlignTop | Qt::AlignLeft, heading);
  QColor faint = theme.mutedText();
  faint.setAlphaF(0.35f);
  const double side = 56;
  // The icon is centred on the whole widget; the page padding applies to the heading alone.
  AppIcons::paint(painter, QRectF(rect().center().x() - side / 2, rect().center().y() - side / 2, side, side), icon,
                  faint, 1.6);
}
