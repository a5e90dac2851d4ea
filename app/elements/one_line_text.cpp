/*
 * Paints a single line of text itself so that it can be shortened to the width at hand, while the
 * full text stays in `content` for measuring and for screen readers. A companion function makes an
 * ordinary wrapping label in the same styles.
 */
#include "app/elements/one_line_text.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "app/core/theme/layout.h"
#include "app/elements/painted_text.h"

OneLineText::OneLineText(QString text, TextStyle style, QPalette::ColorRole role, Qt::Alignment alignment,
                         QWidget* parent)
    : QWidget(parent), content(std::move(text)), style(std::move(style)), alignment(alignment) {
  setForegroundRole(role);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  PaintedText::expose(this);
  PaintedText::setText(this, content);
}

void OneLineText::setText(const QString& value) {
  if (value == content) return;
  content = value;
  PaintedText::setText(this, content);
  updateGeometry();
  update();
}

// Worked out at each use, so measuring and painting share one font and follow the current text
// scale.
QFont OneLineText::_font() const { return style.font(font(), userTextScale()); }

QSize OneLineText::sizeHint() const {
  const QFontMetricsF metrics(_font());
  // Rounded up with 1 to spare, so that a text given its hinted width is not cut: an advance of
  // 80.2 asks for 82.
  return QSize(int(std::ceil(metrics.horizontalAdvance(content))) + 1, int(std::ceil(metrics.height())));
}

// A minimum width of 0 lets a layout squeeze the text; paintEvent then shortens it.
QSize OneLineText::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void OneLineText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(_font());
  painter.setPen(palette().color(foregroundRole()));
  const QString shown = QFontMetricsF(painter.font()).elidedText(content, Qt::ElideRight, width());
  painter.drawText(rect(), int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

QLabel* wrappingText(const QString& text, const TextStyle& style, QPalette::ColorRole role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  // Set once here, whereas OneLineText works out its font at each paint.
  label->setFont(style.font(label->font(), userTextScale()));
  label->setForegroundRole(role);
  return label;
}
