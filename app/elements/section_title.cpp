/*
 * Paints a title in capitals while screen readers get it as it was passed in. sizeHint and
 * paintEvent share text(), _font() and kMargins, so the measured size matches what is drawn.
 */
#include "app/elements/section_title.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/painted_text.h"

SectionTitle::SectionTitle(QString title, QWidget* parent) : QWidget(parent), title(std::move(title)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Heard as written, not in capitals, which some screen readers spell out letter by letter.
  PaintedText::expose(this);
  // The parameter of the same name has been moved from by now, so the member is read explicitly.
  PaintedText::setText(this, this->title);
}

// A fixed locale keeps the capitals the same on every system; Turkish rules, for one, would turn i
// into a dotted capital.
QString SectionTitle::text() const { return QLocale(QLocale::English, QLocale::UnitedStates).toUpper(title); }

QFont SectionTitle::_font() const {
  TextStyle style = Theme::of(this).textTheme.labelMedium.withWeight(QFont::Bold);
  style.letterSpacing = kLetterSpacing;
  return style.font(font(), userTextScale());
}

QSize SectionTitle::sizeHint() const {
  const QFontMetricsF metrics(_font());
  return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + kMargins.left() + kMargins.right(),
               int(std::ceil(metrics.height())) + kMargins.top() + kMargins.bottom());
}

void SectionTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(_font());
  painter.setPen(Theme::of(this).mutedText());
  painter.drawText(QRectF(rect()).marginsRemoved(kMargins), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text());
}
