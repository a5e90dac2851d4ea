#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QString>

// A text style whose unset fields come from the style it is merged over. Sizes and letter spacing are
// in logical pixels; the line height is a multiple of the size.
struct TextStyle {
  std::optional<QString> family;
  std::optional<double> size;
  std::optional<int> weight;  // QFont::Weight, 100..900
  std::optional<double> letterSpacing;
  std::optional<double> height;
  std::optional<QColor> color;

  // This style with every field that `other` sets taken from `other`.
  TextStyle merge(const TextStyle& other) const;
  TextStyle withWeight(int value) const;
  TextStyle withColor(const QColor& value) const;

  // The font of this style merged over `base`, its size multiplied by `textScale`.
  QFont font(const QFont& base = QFont(), double textScale = 1.0) const;

  bool operator==(const TextStyle&) const = default;
};

// The Material Design 3 type scale.
struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle labelLarge, labelMedium, labelSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;

  bool operator==(const TextTheme&) const = default;
};

inline constexpr const char* kTextFamily = "Manrope";
inline constexpr const char* kDisplayFamily = "Outfit";

// The type scale in "Manrope", with the display, headline and large title styles in "Outfit"
// (headlines bold, the large title semi-bold).
TextTheme appTextTheme();
