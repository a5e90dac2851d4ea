/*
 * Merges partly set text styles, turns them into QFonts and supplies the app's type scale. Unset
 * fields survive merging and leave the base font's own value in place when the font is made. Line
 * height and colour do not go into the QFont, so whoever draws the text must read them from the
 * style.
 */
#include "app/core/theme/text_style.h"

#include <algorithm>

TextStyle TextStyle::merge(const TextStyle& other) const {
  TextStyle r = *this;
  if (other.family) r.family = other.family;
  if (other.size) r.size = other.size;
  if (other.weight) r.weight = other.weight;
  if (other.letterSpacing) r.letterSpacing = other.letterSpacing;
  if (other.height) r.height = other.height;
  if (other.color) r.color = other.color;
  return r;
}

TextStyle TextStyle::withWeight(int value) const {
  TextStyle r = *this;
  r.weight = value;
  return r;
}

TextStyle TextStyle::withColor(const QColor& value) const {
  TextStyle r = *this;
  r.color = value;
  return r;
}

QFont TextStyle::font(const QFont& base, double textScale) const {
  QFont f = base;
  if (family) f.setFamilies({*family});
  // The style's own size wins, then the base's pixel size, which is -1 for a font set in points;
  // points then convert at 96 dpi, so 9 points become 12 pixels.
  const double pixels = size ? *size : (f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96.0 / 72.0);
  // QFont takes whole pixel sizes above 0: 14 at scale 1.3 is 18.2 and becomes 18, and tiny
  // results stop at 1.
  f.setPixelSize(std::max(1, qRound(pixels * textScale)));
  if (weight) f.setWeight(static_cast<QFont::Weight>(*weight));
  // Spacing grows with the text but is not rounded, so it keeps its fraction.
  if (letterSpacing) f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing * textScale);
  return f;
}

namespace {

TextStyle style(const char* family, double size, int weight, double letterSpacing, double lineHeight) {
  // The table gives line heights in pixels while the style stores a multiple of the size: 20 over
  // 14 is about 1.43. The colour stays unset for the user of the style to fill.
  return {QString::fromLatin1(family), size, weight, letterSpacing, lineHeight / size, std::nullopt};
}

}  // namespace

// The Material 3 type scale (size, weight, letter spacing, line height in logical pixels).
TextTheme appTextTheme() {
  const char* text = kTextFamily;
  const char* display = kDisplayFamily;
  return {
      .displayLarge = style(display, 57, QFont::Normal, -0.25, 64),
      .displayMedium = style(display, 45, QFont::Normal, 0, 52),
      .displaySmall = style(display, 36, QFont::Normal, 0, 44),
      .headlineLarge = style(display, 32, QFont::Bold, 0, 40),
      .headlineMedium = style(display, 28, QFont::Bold, 0, 36),
      .headlineSmall = style(display, 24, QFont::Bold, 0, 32),
      .titleLarge = style(display, 22, QFont::DemiBold, 0, 28),
      .titleMedium = style(text, 16, QFont::Medium, 0.15, 24),
      .titleSmall = style(text, 14, QFont::Medium, 0.1, 20),
      .labelLarge = style(text, 14, QFont::Medium, 0.1, 20),
      .labelMedium = style(text, 12, QFont::Medium, 0.5, 16),
      .labelSmall = style(text, 11, QFont::Medium, 0.5, 16),
      .bodyLarge = style(text, 16, QFont::Normal, 0.5, 24),
      .bodyMedium = style(text, 14, QFont::Normal, 0.25, 20),
      .bodySmall = style(text, 12, QFont::Normal, 0.4, 16),
  };
}
