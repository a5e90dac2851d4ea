/*
 * Picks layout variants from the window's size and finds text scales at which labels fit a width.
 * The widget overloads only look up the window size, font or user scale and pass them to the
 * overloads that take plain values. The user's scale is worked out once per process and shared by
 * the column rule and the text fitting.
 */
#include "app/core/theme/layout.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

namespace {

QSize windowSize(const QWidget* element) { return element->window()->size(); }

constexpr double kQtDefaultPointSize = 9.0;
constexpr double kDefaultTextSize = 14.0;

// The width of the widest text at a fractional pixel size. Measured on an image (96 dpi, so a point is
// 4/3 pixel) because QFont's pixel sizes are whole numbers.
double widestAt(const QFont& font, double pixelSize, double letterSpacing, const QStringList& texts) {
  static const QImage device(1, 1, QImage::Format_ARGB32);
  QFont sized = font;
  sized.setPointSizeF(pixelSize * 0.75);
  sized.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  const QFontMetricsF metrics(sized, &device);
  double widest = 0;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  return widest;
}

}  // namespace

// Both limits must hold: a 1000 × 500 window is too low to be wide, so it gets the rail instead.
bool isWideLayout(QSize window) { return window.width() >= 900 && window.height() >= 540; }
bool usesNavRail(QSize window) { return !isWideLayout(window) && window.width() >= 600; }
bool isRoomyLayout(QSize window) { return window.width() >= 600; }
bool isWideLayout(const QWidget* element) { return isWideLayout(windowSize(element)); }
bool usesNavRail(const QWidget* element) { return usesNavRail(windowSize(element)); }
bool isRoomyLayout(const QWidget* element) { return isRoomyLayout(windowSize(element)); }

// At a text scale of 1.5 two columns need 840; a scale below 1 still needs the full 560.
bool fitsTwoColumns(double width, double textScale) { return width >= 560.0 * textScaleFactor(textScale); }
bool fitsTwoColumns(double width) { return fitsTwoColumns(width, userTextScale()); }

QMargins pagePadding(QSize window) {
  if (isWideLayout(window)) return {32, 20, 32, 32};
  if (isRoomyLayout(window)) return {24, 16, 24, 24};
  return {20, 12, 20, 24};
}

QMargins pagePadding(const QWidget* element) { return pagePadding(windowSize(element)); }

double textScaleFromPointSize(double desktopPointSize) {
  // QFont reports -1 points when its size was set in pixels; that counts as standard size. 11
  // points give about 1.22.
  return desktopPointSize > 0 ? desktopPointSize / kQtDefaultPointSize : 1.0;
}

double userTextScale() {
  static const double scale = textScaleFromPointSize(QGuiApplication::font().pointSizeF());
  return scale;
}

double textScaleFactor(double textScale) { return std::clamp(textScale, 1.0, 3.0); }

double fitTextScaler(const QFont& defaultFont, double userScale, const QStringList& texts, const TextStyle& style,
                     double width) {
  // The pixel size is -1 for a font set in points, hence the fixed last resort.
  const double f =
      style.size ? *style.size : (defaultFont.pixelSize() > 0 ? defaultFont.pixelSize() : kDefaultTextSize);
  const QFont font = style.font(defaultFont);
  const double spacing = style.letterSpacing.value_or(0.0);

  double scale = userScale;
  double scaledSize = f * scale;
  double widest = widestAt(font, scaledSize, spacing * scale, texts);
  // A width not yet known (0 or less) leaves the user's scale alone, which also keeps the loop
  // from computing a size of 0 or below.
  if (width <= 0 || widest <= width) return scale;
  for (int round = 0; round < 6 && widest > width; ++round) {
    // Text 120 wide at size 14 in a width of 100 goes to 14 × 100 / 120 × 0.97 ≈ 11.3, a scale of
    // about 0.81. Widths need not shrink in exact proportion, so each round measures again.
    scaledSize = scaledSize * width / widest * 0.97;
    scale = scaledSize / f;
    widest = widestAt(font, scaledSize, spacing * scale, texts);
  }
  return std::min(scale, userScale);
}

double fitTextScaler(const QWidget* element, const QStringList& texts, const TextStyle& style, double width) {
  return fitTextScaler(element->font(), userTextScale(), texts, style, width);
}

double minTextScaler(double a, double b) { return b < a ? b : a; }
