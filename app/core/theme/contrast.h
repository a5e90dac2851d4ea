#pragma once

#include <QColor>

// Colours are measured as they are painted, with 8 bits a channel, and fillFor and readableOn hand
// out such colours: the ratio they promise holds for what reaches the screen.

// WCAG 2 relative luminance of an sRGB colour (alpha ignored), 0 for black to 1 for white.
double relativeLuminance(const QColor& color);

// The WCAG contrast ratio of two colours, from 1 (equal luminance) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

struct FillPair {
  QColor fill;
  QColor text;
};

// A solid fill for a button or badge of `color`, and the text colour that reads on it at `minRatio`:
// a darkish colour is darkened by at most 0.14 lightness to carry white text; otherwise the colour
// itself with a very dark text of its own hue.
FillPair fillFor(const QColor& color, double minRatio = 4.5);

// `text` made opaque and stepped in lightness (0.02 a step, at most 50 steps) away from `background`
// until it reaches `minRatio`; after 50 steps the last colour is returned even if it falls short.
QColor readableOn(const QColor& text, const QColor& background, double minRatio = 4.5);
