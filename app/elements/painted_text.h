#pragma once

#include <QString>

class QWidget;

// Screen readers hear a text that a widget paints itself as they hear a toolkit label: the widget is
// static text whose name and value are that text. Assistive technologies hear of every change of the
// text, so a widget gives the text it settles on (a rolling number's target), never each frame's.
namespace PaintedText {

enum class Children {
  shown,   // widgets inside it are heard on their own
  hidden,  // it speaks for what is drawn inside it
};

// Makes `widget` such a text; call it from the widget's constructor.
void expose(QWidget* widget, Children children = Children::shown);
// The text `widget` is heard by; an unchanged text is not announced again.
void setText(QWidget* widget, const QString& text);

}  // namespace PaintedText
