#pragma once

#include <QMargins>
#include <QSize>
#include <QStringList>

#include "app/core/theme/text_style.h"

class QFont;
class QWidget;

// Window-size rules, on the window's logical size. The QWidget overloads read the size of the window
// that holds `element`.
bool isWideLayout(QSize window);   // at least 900 × 540
bool usesNavRail(QSize window);    // not wide, and at least 600 wide
bool isRoomyLayout(QSize window);  // at least 600 wide
bool isWideLayout(const QWidget* element);
bool usesNavRail(const QWidget* element);
bool isRoomyLayout(const QWidget* element);

// Whether content `width` wide holds two columns: width ≥ 560 × the text scale factor.
bool fitsTwoColumns(double width, double textScale);
bool fitsTwoColumns(double width);

// Padding of a screen's scrolling content (left, top, right, bottom).
QMargins pagePadding(QSize window);
QMargins pagePadding(const QWidget* element);

// The user's text scale: the desktop's default font size relative to Qt's own default of 9 points
// (the size an application gets when the desktop sets none). It is read once, before the App sets
// fonts of its own, so 1 on a desktop that leaves text at its standard size.
double userTextScale();
double textScaleFromPointSize(double desktopPointSize);

// The user's text scale applied to 1, clamped to 1..3.
double textScaleFactor(double textScale);

// The text scale at which the widest of `texts`, in `style` merged over `defaultFont`, fits on one line
// in `width`: the user's scale when they fit; otherwise up to 6 rounds of shrinking, each to 97 % of
// the exact fit. Never larger than `userScale`.
double fitTextScaler(const QFont& defaultFont, double userScale, const QStringList& texts, const TextStyle& style,
                     double width);
// The same for an element: its font and the user's text scale.
double fitTextScaler(const QWidget* element, const QStringList& texts, const TextStyle& style, double width);

// Of two linear text scales, the one that makes text smaller (the first on a tie).
double minTextScaler(double a, double b);
