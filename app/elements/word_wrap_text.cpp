/*
 * Refits a label's font whenever its text, width or parent changes. Each pass starts from the
 * unscaled base font, finds the scale at which the widest word fits, and then applies font, height
 * limit and colour. Before the widget has a width, the user's scale is used as it is.
 */
#include "app/elements/word_wrap_text.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QRegularExpression>

#include "app/core/theme/layout.h"

WordWrapText::WordWrapText(QString text, TextStyle style, Qt::Alignment alignment, int maxLines, QWidget* parent)
    : QLabel(std::move(text), parent), style(std::move(style)), maxLines(maxLines), scale(userTextScale()) {
  setWordWrap(true);
  setAlignment(alignment);
  setTextFormat(Qt::PlainText);
  _fit();
}

void WordWrapText::setText(const QString& text) {
  QLabel::setText(text);
  _fit();
}

// Taken from the parent because this label's own font already carries a fitted scale, which would
// otherwise be applied again on each pass.
QFont WordWrapText::_baseFont() const { return parentWidget() ? parentWidget()->font() : QApplication::font(); }

void WordWrapText::_fit() {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = text().split(blanks, Qt::SkipEmptyParts);
  const QFont base = _baseFont();
  const double fitted = width() > 0 ? fitTextScaler(base, userTextScale(), words, style, width()) : userTextScale();
  const QFont shown = style.font(base, fitted);
  if (fitted != scale || font() != shown) {
    scale = fitted;
    setFont(shown);
  }
  // With a line spacing of 19.2 and two lines, 38.4 is rounded up to 39 so the last line is not
  // shaved.
  if (maxLines > 0) setMaximumHeight(int(std::ceil(QFontMetricsF(shown).lineSpacing() * maxLines)));
  if (style.color) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, *style.color);
    setPalette(colours);
  }
}

void WordWrapText::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  _fit();
}

void WordWrapText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::ParentChange) _fit();
}
