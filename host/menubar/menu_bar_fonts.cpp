/*
 * Builds and measures fonts on a 72 dpi scale shared by the measuring device and the painted
 * images, so that a width measured before an image exists still holds when the text is drawn.
 */
#include "host/menubar/menu_bar_fonts.h"

#include <QFontDatabase>

namespace {

constexpr int dotsPerMeterAt72Dpi = 2835;  // 72 / 0.0254, rounded

const QImage& pointDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    usePointResolution(image);
    return image;
  }();
  return device;
}

bool hasTabularDigits(const QFont& font) {
  const QFontMetricsF metrics = pointMetrics(font);
  const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
  // The comparison is exact: one digit that differs by even a fraction of a point rejects the
  // font.
  for (char digit = '1'; digit <= '9'; ++digit)
    if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) return false;
  return true;
}

}  // namespace

void usePointResolution(QImage& image) {
  image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
  image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
}

QFontMetricsF pointMetrics(const QFont& font) { return QFontMetricsF(font, &pointDevice()); }

QFont monospacedDigitFont(double points, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(points);
  font.setWeight(weight);
  // Only the family is replaced; the size and weight set above carry over.
  if (!hasTabularDigits(font)) font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
  return font;
}

QString fontName(const QFont& font) { return font.family() + ' ' + QString::number(font.weight()); }
