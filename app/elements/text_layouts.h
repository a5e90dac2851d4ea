#pragma once

#include <utility>

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

// Single-line texts laid out once and kept for later paints: a text painted again in the same font and
// at the same scale is drawn without being shaped again. Texts that change on every frame, such as a
// gliding number, pass through and are dropped with the rest once the cache holds kLimit of them.
class TextLayouts {
 public:
  static constexpr int kLimit = 32;

  // The text laid out in `font`; its size() is in the font's logical units.
  const QStaticText& of(const QString& text, const QFont& font);

 private:
  QHash<std::pair<QFont, QString>, QStaticText> layouts;
};
