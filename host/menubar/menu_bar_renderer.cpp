/*
 * Lays out the meter in points on a strip 22 high and paints it into a scaled, transparent image.
 * The caller measures with `width`, stores the result in the look and then calls `image`. The
 * offsets summed in `width` repeat those the drawing helpers step through, so a spacing changed in
 * one must change in the other. Two styles are painted in black and take their colour afterwards
 * through `tinted`; the third is coloured while it is drawn. Measuring and drawing share the fonts
 * and the cached text widths.
 */
#include "host/menubar/menu_bar_renderer.h"

#include <cmath>
#include <vector>

#include <QHash>
#include <QPainter>
#include <QPolygonF>

#include "host/menubar/menu_bar_fonts.h"
#include "host/menubar/speed_format.h"
#include "host/menubar/text_widths.h"

namespace MenuBarRenderer {

namespace {

constexpr double imageHeight = 22;

// The layouts below are measured from the bottom of the image with y growing upwards; this is the
// one place that turns such a point into the painter's top-down coordinates.
QPointF at(double x, double y) { return {x, imageHeight - y}; }

struct Fonts {
  QFont rowNum = monospacedDigitFont(10.5, QFont::DemiBold);
  QFont rowUnit = monospacedDigitFont(8, QFont::Medium);
  QFont lineNum = monospacedDigitFont(12, QFont::DemiBold);
  QFont lineUnit = monospacedDigitFont(11, QFont::Medium);
};

// Created at the first call, not at program start, because Qt's font database needs the
// application object to exist. A system font changed later is not picked up.
const Fonts& fonts() {
  static const Fonts created;
  return created;
}

// Not kept like the others: only the classic style uses it, at one of two sizes.
QFont classicFont(int lines) { return monospacedDigitFont(lines == 1 ? 12 : 9, QFont::DemiBold); }

double textWidth(const QString& text, const QFont& font) {
  static TextWidths widths;
  return widths.width(text, font);
}

struct Segment {
  bool down;
  QString num;
  QString unit;
};

// Any mode other than the two single directions yields both, download first. `drawRows` has
// baselines for one or two segments, so a third would read past them.
std::vector<Segment> lineSegments(const MenuBarLook& look) {
  const Segment download{true, look.down, look.downUnit};
  const Segment upload{false, look.up, look.upUnit};
  if (look.mode == QLatin1String("download")) return {download};
  if (look.mode == QLatin1String("upload")) return {upload};
  return {download, upload};
}

bool singleLine(const MenuBarLook& look) {
  return look.mode == QLatin1String("download") || look.mode == QLatin1String("upload");
}

QString unitSample(const MenuBarLook& look) { return look.bits ? QStringLiteral("Mbps") : QStringLiteral("MB/s"); }

// An arrow `width` wide starting at `left`, its shaft `shaftHalf` either side of the middle; the tip
// is at y `tip`, the head's shoulders at `shoulder` and the tail at `tail`.
void fillArrow(QPainter& p, double left, double width, double shaftHalf, double tip, double shoulder, double tail,
               const QColor& colour) {
  const double mid = left + width / 2;
  const QPolygonF arrow{{at(mid, tip), at(left + width, shoulder), at(mid + shaftHalf, shoulder),
                         at(mid + shaftHalf, tail), at(mid - shaftHalf, tail), at(mid - shaftHalf, shoulder),
                         at(left, shoulder)}};
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(arrow);
}

void drawText(QPainter& p, const QPointF& baseline, const QString& text, const QFont& font, const QColor& colour) {
  p.setFont(font);
  p.setPen(colour);
  p.drawText(baseline, text);
}

// Text only, right-aligned: one line at 12 pt for a single direction, two overlapping lines at 9 pt
// for both, the block centred vertically.
void drawClassic(QPainter& p, const MenuBarLook& look, const QRectF& rect) {
  std::vector<QString> lines;
  if (look.mode != QLatin1String("upload")) lines.push_back(QStringLiteral("↓ ") + look.down);
  if (look.mode != QLatin1String("download")) lines.push_back(QStringLiteral("↑ ") + look.up);
  const int n = static_cast<int>(lines.size());
  const QFont font = classicFont(n);
  const QFontMetricsF metrics = pointMetrics(font);
  const double lineHeight = std::ceil(metrics.ascent() + metrics.descent());
  const double gap = n == 2 ? 1 : 0;
  double top = (rect.height() + n * lineHeight - gap) / 2;
  p.setFont(font);
  p.setPen(Qt::black);
  for (const QString& line : lines) {
    p.drawText(QRectF(at(rect.x(), top), QSizeF(rect.width(), lineHeight)), Qt::AlignRight | Qt::AlignTop, line);
    top -= lineHeight - 1;
  }
}

// For each direction a drawn arrow, the number (baseline 7) and the unit, side by side.
void drawOneLine(QPainter& p, const MenuBarLook& look) {
  const Fonts& f = fonts();
  const QColor unitColour(0, 0, 0, qRound(0.75 * 255));
  double x = 0;
  for (const Segment& s : lineSegments(look)) {
    if (s.down)
      fillArrow(p, x, 8, 1.36, 7, 11.96, 15.5, Qt::black);
    else
      fillArrow(p, x, 8, 1.36, 15.5, 10.54, 7, Qt::black);
    drawText(p, at(x + 10, 7), s.num, f.lineNum, Qt::black);
    x += 10 + textWidth(s.num, f.lineNum) + 2.5;
    drawText(p, at(x, 7), s.unit, f.lineUnit, unitColour);
    // The 6 separates the segments; after the last one it falls outside the image, as `width`
    // counts one gap fewer than there are segments.
    x += textWidth(s.unit, f.lineUnit) + 6;
  }
}

// One or two rows: a coloured arrow, the number right-aligned against a fixed unit column.
void drawRows(QPainter& p, const MenuBarLook& look, double right) {
  const Fonts& f = fonts();
  const std::vector<Segment> rows = lineSegments(look);
  const std::vector<double> baselines = rows.size() == 1 ? std::vector<double>{7.3} : std::vector<double>{12.2, 2.4};
  const double unitColumn = textWidth(unitSample(look), f.rowUnit);
  QColor text = look.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  text.setAlphaF(look.dark ? 0.9f : 0.85f);
  QColor unit = text;
  unit.setAlphaF(text.alphaF() * 0.75f);
  const auto [downColour, upColour] = colours(look.accent, look.dark);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Segment& row = rows[i];
    const double b = baselines[i];
    if (row.down)
      fillArrow(p, 0, 7, 1.19, b, b + 4.34, b + 7.6, downColour);
    else
      fillArrow(p, 0, 7, 1.19, b + 7.6, b + 3.26, b, upColour);
    // The number's right edge stays 2 points left of the unit column, so going from "9" to "120"
    // grows towards the arrow and the units stay put.
    drawText(p, at(right - unitColumn - 2 - textWidth(row.num, f.rowNum), b), row.num, f.rowNum, text);
    drawText(p, at(right - unitColumn, b), row.unit, f.rowUnit, unit);
  }
}

QString spoken(double rate, bool bits) {
  static const QHash<QString, QString> words{
      {"KB/s", "kilobytes"}, {"MB/s", "megabytes"}, {"GB/s", "gigabytes"},
      {"Kbps", "kilobits"},  {"Mbps", "megabits"},  {"Gbps", "gigabits"},
  };
  const QString text = SpeedFormat::string(rate, bits);
  const qsizetype space = text.indexOf(' ');
  const QString unit = text.mid(space + 1);
  return text.left(space) + ' ' + words.value(unit, unit) + QStringLiteral(" per second");
}

}  // namespace

double width(const MenuBarLook& look) {
  const Fonts& f = fonts();
  switch (look.style) {
    case MenuBarStyle::classic:
      // Sized for a three-digit sample rather than the current rates, so the width changes only
      // with the unit setting and the number of lines.
      return textWidth(QStringLiteral("↓ 999 ") + unitSample(look), classicFont(singleLine(look) ? 1 : 2)) + 2;
    case MenuBarStyle::oneLine: {
      const std::vector<Segment> segments = lineSegments(look);
      double sum = 6.0 * static_cast<double>(segments.size() - 1);
      for (const Segment& s : segments) sum += textWidth(s.num, f.lineNum) + 10 + 2.5 + textWidth(s.unit, f.lineUnit);
      return sum;
    }
    case MenuBarStyle::colour:
      // The 9.5 covers the 7-point arrow and 2.5 of space beside it, the 2 is the gap before the
      // unit column, and the 1 is the right margin that `image` subtracts again.
      return textWidth(QStringLiteral("999"), f.rowNum) + 9.5 + 2 + textWidth(unitSample(look), f.rowUnit) + 1;
  }
  return 0;
}

QImage image(const MenuBarLook& look) {
  QImage canvas(static_cast<int>(std::ceil(look.scale * look.width)),
                static_cast<int>(std::ceil(look.scale * imageHeight)), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  // Needed before any text is drawn: point sizes turn into pixels through the image's resolution,
  // and another one would make the text differ from its measured width.
  usePointResolution(canvas);
  QPainter p(&canvas);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  p.scale(look.scale, look.scale);
  // Rounding up to whole pixels can leave the canvas slightly wider than asked: 61.3 at scale 1.5
  // gives 92 pixels, or 61.33 points. The right-aligned styles use this figure to end at the true
  // edge.
  const double logicalWidth = canvas.width() / look.scale;
  switch (look.style) {
    case MenuBarStyle::classic:
      drawClassic(p, look, QRectF(0, 0, logicalWidth, imageHeight));
      break;
    case MenuBarStyle::oneLine:
      drawOneLine(p, look);
      break;
    case MenuBarStyle::colour:
      drawRows(p, look, logicalWidth - 1);
      break;
  }
  return canvas;
}

bool isTemplate(MenuBarStyle style) { return style != MenuBarStyle::colour; }

QImage tinted(const QImage& templateImage, const QColor& colour) {
  QImage result = templateImage;
  QPainter p(&result);
  // SourceIn multiplies the colour by the alpha already in the image, so units drawn at 0.75 stay
  // fainter than their numbers. Painting detaches `result`, which leaves `templateImage` as it
  // was.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(result.rect(), colour);
  return result;
}

QString spokenLabel(double rx, double tx, bool bits) {
  return QStringLiteral("Download ") + spoken(rx, bits) + QStringLiteral(", upload ") + spoken(tx, bits);
}

}  // namespace MenuBarRenderer
