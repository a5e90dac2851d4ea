/*
 * Draws the company name as a link and sends a left click, Enter or Space to the same open call.
 * Measuring and painting build their font in one helper, so the size asked for matches the text
 * drawn. Opening runs as a spawned task, since event handlers cannot await it.
 */
#include "app/features/support/company_link.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/core/app_config.h"
#include "app/core/error_hooks.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/accessible_role.h"
#include "app/features/support/bug_report.h"

namespace {

QString companyName() { return QString::fromLatin1(AppConfig::companyName); }

}  // namespace

CompanyLink::CompanyLink(std::optional<TextStyle> style, QWidget* parent)
    : QWidget(parent), style(style.value_or(appTextTheme().bodySmall)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(companyName() + QStringLiteral(" website"));
  setAccessibleRole(this, QAccessible::Link);
  setToolTip(QString::fromLatin1(AppConfig::companyWebsite));
}

QFont CompanyLink::_font() const {
  // Built on each call, so the current text scale is applied every time.
  QFont font = style.withWeight(QFont::Bold).font(this->font(), userTextScale());
  font.setUnderline(true);
  return font;
}

QSize CompanyLink::sizeHint() const {
  const QFontMetrics metrics(_font());
  // The extra 4 and 2 pixels are the insets paintEvent leaves around the text, 2 at each side and
  // 1 above and below; change them together.
  return {metrics.horizontalAdvance(companyName()) + 4, metrics.height() + 2};
}

void CompanyLink::open() {
  ErrorHooks::spawn(BugReport::openExternal(this, QUrl(QString::fromLatin1(AppConfig::companyWebsite))));
}

void CompanyLink::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setFont(_font());
  painter.setPen(theme.palette.color(QPalette::Link));
  painter.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter, companyName());
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.colorScheme.onSurface, 1.5));
    // An inset of half the 1.5 pixel pen keeps the whole focus ring inside the widget, where it
    // isn't clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
  }
}

void CompanyLink::mouseReleaseEvent(QMouseEvent* event) {
  // The widget that took the press also gets the release, so dragging off the link before letting
  // go cancels the click.
  if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) open();
}

void CompanyLink::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    open();
    event->accept();
    return;
  }
  // Other keys go to the base class, which leaves them for the parent widget to handle.
  QWidget::keyPressEvent(event);
}
