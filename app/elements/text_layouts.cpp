/*
 * Serves prepared texts from a hash keyed by font and text; a returned reference holds only until
 * a later miss, which may clear or rehash the table.
 */
#include "app/elements/text_layouts.h"

#include <QTransform>

const QStaticText& TextLayouts::of(const QString& text, const QFont& font) {
  const std::pair key(font, text);
  if (auto found = layouts.constFind(key); found != layouts.constEnd()) return *found;
  if (layouts.size() >= kLimit) layouts.clear();
  QStaticText layout(text);
  layout.setTextFormat(Qt::PlainText);
  layout.prepare(QTransform(), font);
  return *layouts.insert(key, layout);
}
