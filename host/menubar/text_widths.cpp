/*
 * Measures each text once per font and answers repeats from a hash. An entry is never refreshed,
 * so a width stays as first measured.
 */
#include "host/menubar/text_widths.h"

#include <cmath>

#include "host/menubar/menu_bar_fonts.h"

namespace {

// "12.0|DejaVu Sans 600|999": size, font and text, so that equal texts in different fonts differ.
QString keyFor(const QString& text, const QFont& font) {
  const double size = font.pointSizeF();
  // Whole sizes keep one decimal, "12.0"; others take Qt's default form, such as "10.5".
  const QString sizeText = size == std::floor(size) ? QString::number(size, 'f', 1) : QString::number(size);
  return sizeText + '|' + fontName(font) + '|' + text;
}

}  // namespace

double TextWidths::width(const QString& text, const QFont& font) {
  const QString key = keyFor(text, font);
  if (const auto found = widths.constFind(key); found != widths.constEnd()) return *found;
  const double measured = std::ceil(pointMetrics(font).horizontalAdvance(text));
  if (widths.size() < capacity) widths.insert(key, measured);
  return measured;
}
