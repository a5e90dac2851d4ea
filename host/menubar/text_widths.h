#pragma once

#include <QFont>
#include <QHash>
#include <QString>

// Measures texts for the tray image, caching each font and text pair. The cache stops growing at
// `capacity` entries (later texts are measured every time) and never evicts: the tray measures a few
// fixed samples and numbers, so a bounded cache holds all that repeats.
class TextWidths {
 public:
  static constexpr qsizetype capacity = 256;

  // The advance width of `text` in `font`, rounded up to a whole point.
  double width(const QString& text, const QFont& font);
  qsizetype cached() const { return widths.size(); }

 private:
  QHash<QString, double> widths;
};
