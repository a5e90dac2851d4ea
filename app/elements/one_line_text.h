#pragma once

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "app/core/theme/text_style.h"

// One line of text in a theme style, cut with an ellipsis when it does not fit. Screen readers hear
// the whole text.
class OneLineText : public QWidget {
  Q_OBJECT

 public:
  OneLineText(QString text, TextStyle style, QPalette::ColorRole role = QPalette::WindowText,
              Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

  void setText(const QString& value);
  QString text() const { return content; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font() const;
  QString content;
  TextStyle style;
  Qt::Alignment alignment;
};

// A wrapping text in a theme style.
QLabel* wrappingText(const QString& text, const TextStyle& style, QPalette::ColorRole role, QWidget* parent = nullptr);
