#pragma once

#include <QLabel>

#include "app/core/theme/text_style.h"

// A text that never breaks inside a word: when its widest word does not fit the width, the whole text
// shrinks (as fitTextScaler does) until that word fits; otherwise it wraps between words at the
// user's text scale. A line limit caps its height.
class WordWrapText : public QLabel {
  Q_OBJECT

 public:
  WordWrapText(QString text, TextStyle style, Qt::Alignment alignment = Qt::AlignLeft, int maxLines = 0,
               QWidget* parent = nullptr);

  void setText(const QString& text);
  // The scale the text is drawn at now.
  double textScale() const { return scale; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _fit();
  QFont _baseFont() const;

  TextStyle style;
  int maxLines;
  double scale;
};
