#include "host/menubar/panel_icon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "host/menubar/menu_bar_renderer.h"

namespace PanelIcon {

namespace {

struct Rate {
  QString number;
  QString unit;  // "KB/s" ... "Gbps"
};

Rate rate(const MenuBarLook& look, bool down) {
  const QString& text = down ? look.down : look.up;
  if (look.style != MenuBarStyle::classic) return {text, down ? look.downUnit : look.upUnit};
  const qsizetype space = text.indexOf(' ');
  if (space < 0) return {text, {}};
  return {text.left(space), text.mid(space + 1)};
}

// The unit's prefix alone: upper case for bytes ("K", "M", "G") and lower case for bits ("k", "m",
// "g"), as B and b tell them apart in the whole units.
QString prefix(const QString& unit, bool bits) {
  const QString letter = unit.left(1);
  return bits ? letter.toLower() : letter.toUpper();
}

// The number and its unit's prefix, "12M".
QString compact(const Rate& rate, bool bits) { return rate.number + prefix(rate.unit, bits); }

struct Palette {
  QColor text;
  QColor down;
  QColor up;
};

Palette palette(const MenuBarLook& look, QRgb ink) {
  if (MenuBarRenderer::isTemplate(look.style)) {
    const QColor solid(qRed(ink), qGreen(ink), qBlue(ink));
    return {solid, solid, solid};
  }
  QColor text = look.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  text.setAlphaF(look.dark ? 0.9f : 0.85f);
  const auto [down, up] = MenuBarRenderer::colours(look.accent, look.dark);
  return {text, down, up};
}

// The icon draws its own characters rather than a font's: it needs only these few, and strokes on
// whole pixels stay sharp at 16-24 pixels, where a font squeezed to fit turns grey. A design reads
// "WSM:" (design width W; S upright strokes side by side; M, the fewest pixels across that draw it
// with one-pixel strokes), then strokes through points "xy" on a grid 0-6 wide and 0-8 tall,
// y downwards, lower case from 3. A stroke of one point is a dot.
struct Glyph {
  int width = 4;
  int stems = 2;
  int narrowest = 3;
  std::vector<std::vector<QPoint>> strokes;
};

Glyph parse(const char* design) {
  Glyph glyph{design[0] - '0', design[1] - '0', design[2] - '0', {{}}};
  for (const char* c = design + 4; *c; ++c) {
    if (*c == ' ') {
      glyph.strokes.emplace_back();
    } else if (*c != ',') {
      glyph.strokes.back().emplace_back(c[0] - '0', c[1] - '0');
      ++c;
    }
  }
  return glyph;
}

const Glyph* glyph(QChar c) {
  static const std::map<QChar, Glyph> glyphs = [] {
    const std::map<char, const char*> designs{
        {'0', "423:10,30,41,47,38,18,07,01,10"},
        {'1', "423:02,20,28 08,48"},
        {'2', "423:01,10,30,41,43,07,08,48"},
        {'3', "423:01,10,30,41,43,34,14 34,45,47,38,18,07"},
        {'4', "423:38,30,06,46"},
        {'5', "423:40,00,04,34,45,47,38,08"},
        {'6', "423:30,10,01,07,18,38,47,45,34,04"},
        {'7', "423:00,40,41,18"},
        {'8', "423:10,30,41,43,34,14,03,01,10 14,34,45,47,38,18,07,05,14"},
        {'9', "423:18,38,47,41,30,10,01,03,14,44"},
        {'.', "011:08"},
        {'K', "424:00,08 40,04,48"},
        {'M', "625:08,00,34,60,68"},
        {'G', "423:42,41,30,10,01,07,18,38,47,45,25"},
        {'B', "423:00,08,38,47,45,34,04 00,30,41,43,34"},
        {'k', "323:00,08 33,05,38"},
        {'m', "635:08,03,63,68 33,38"},
        {'g', "423:43,13,04,05,16,46 43,47,38,08"},
        {'b', "423:00,08,38,47,44,33,03"},
        {'p', "423:08,03,33,44,45,36,06"},
        {'s', "423:43,13,04,15,35,46,47,38,08"},
        {'/', "312:08,30"},
    };
    std::map<QChar, Glyph> parsed;
    for (const auto& [c, design] : designs) parsed.emplace(QChar(c), parse(design));
    return parsed;
  }();
  const auto found = glyphs.find(c);
  return found == glyphs.end() ? nullptr : &found->second;
}

int rounded(double value) { return static_cast<int>(std::lround(value)); }

// Rounds halves down, so that a middle bar sits above the centre as in most type.
int roundedDown(double value) { return static_cast<int>(std::ceil(value - 0.5)); }

// One line of glyphs: `height` pixels from the top of the capitals to the baseline, strokes and the
// space between glyphs `stroke` pixels wide, digits `digit` pixels wide.
struct Type {
  int height;
  int stroke;
  int digit;

  // Other glyphs are as wide as their design against the digits', and never too narrow to draw.
  int width(const Glyph& g) const {
    return std::max(stroke + rounded((digit - stroke) * g.width / 4.0), g.narrowest + g.stems * (stroke - 1));
  }
  int width(const QString& text) const {
    int sum = 0;
    for (const QChar c : text)
      if (const Glyph* g = glyph(c)) sum += width(*g) + stroke;
    return std::max(0, sum - stroke);
  }
};

// The heaviest stroke for capitals `height` pixels tall.
int strokeFor(int height) { return std::max(1, height / 6); }

// The widest digits up to `natural` pixels at which `text` fits `room`. Narrower glyphs keep their
// strokes on whole pixels, so condensing costs no sharpness down to one-pixel counters.
std::optional<Type> crisp(const QString& text, int height, int stroke, int natural, int room) {
  for (int digit = std::max(natural, 2 * stroke + 1); digit >= 2 * stroke + 1; --digit) {
    const Type type{height, stroke, digit};
    if (type.width(text) <= room) return type;
  }
  return std::nullopt;
}

// The type `crisp` finds, or failing that the narrowest, which the painter then squeezes.
Type typeFor(const QString& text, int height, int stroke, int natural, int room) {
  return crisp(text, height, stroke, natural, room).value_or(Type{height, stroke, 2 * stroke + 1});
}

// The heaviest stroke up to strokeFor(height) at which every text fits its room, the room
// depending on the stroke; the lightest when none does.
template <typename Room>
int heaviest(const std::vector<QString>& texts, int height, int natural, Room room) {
  for (int stroke = strokeFor(height); stroke > 1; --stroke)
    if (std::all_of(texts.begin(), texts.end(),
                    [&](const QString& t) { return crisp(t, height, stroke, natural, room(stroke)).has_value(); }))
      return stroke;
  return 1;
}

// A stroke from `a` to `b`: a rectangle, or a square for a dot. Upright and level strokes end square
// so that they fill whole pixels; slanted ones end flat so that they stay inside the glyph's box.
// The strokes of a line go into one path rather than being drawn with a pen, whose joins between
// short segments leave pixels half covered.
void addStroke(QPainterPath& path, QPointF a, QPointF b, double width) {
  const QPointF d = b - a;
  const double length = std::hypot(d.x(), d.y());
  const QPointF half = length > 0 ? d * (width / 2 / length) : QPointF(width / 2, 0);
  const QPointF across(-half.y(), half.x());
  const QPointF end = d.x() != 0 && d.y() != 0 ? QPointF() : half;
  path.addPolygon(QPolygonF{a - end - across, b + end - across, b + end + across, a - end + across});
  path.closeSubpath();
}

void addGlyph(QPainterPath& path, const Glyph& g, const Type& type, int left, int top) {
  const double half = type.stroke / 2.0;
  const int width = type.width(g);
  const auto at = [&](QPoint design) {
    const int x = g.width == 0 ? 0 : roundedDown((width - type.stroke) * design.x() / double(g.width));
    return QPointF(left + half + x, top + half + roundedDown((type.height - type.stroke) * design.y() / 8.0));
  };
  // A bevel of one pixel is left out rather than drawn as a grey smudge: the square ends of its
  // neighbours meet at the corner as in pixel type.
  const auto bevel = [](QPointF d) { return std::abs(d.x()) == 1 && std::abs(d.y()) == 1; };
  for (const std::vector<QPoint>& stroke : g.strokes) {
    if (stroke.size() == 1) addStroke(path, at(stroke[0]), at(stroke[0]), type.stroke);
    for (std::size_t i = 1; i < stroke.size(); ++i) {
      const QPointF a = at(stroke[i - 1]);
      const QPointF b = at(stroke[i]);
      if (!bevel(b - a)) addStroke(path, a, b, type.stroke);
    }
  }
}

// Draws `text` with its capitals' top at `top`, inside [left, right]: right-aligned, or centred when
// `centred`. Text too wide even for the narrowest digits is squeezed by the painter.
void drawText(QPainter& p, const QString& text, int height, int stroke, int natural, int left, int right, int top,
              bool centred, const QColor& colour) {
  const Type type = typeFor(text, height, stroke, natural, right - left);
  const double scale = std::min(1.0, static_cast<double>(right - left) / std::max(1, type.width(text)));
  const double width = type.width(text) * scale;
  const double start = centred ? std::floor((left + right - width) / 2) : right - width;
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  int x = 0;
  for (const QChar c : text) {
    if (const Glyph* g = glyph(c)) {
      addGlyph(path, *g, type, x, top);
      x += type.width(*g) + type.stroke;
    }
  }
  p.save();
  p.translate(start, 0);
  p.scale(scale, 1);
  p.fillPath(path, colour);
  p.restore();
}

// The width of an arrow beside text `height` pixels tall: a shaft of the text's `stroke` and a head
// reaching at least a stroke further on either side.
int arrowWidth(int height, int stroke) { return stroke + 2 * std::max(stroke, rounded(height / 5.0)); }

// An arrow filling `box`, drawn in whole pixel rows so that it stays sharp: a shaft `shaft` pixels
// wide, widening by a pixel on either side per row towards the tip until it fills the box.
void drawArrow(QPainter& p, const QRect& box, int shaft, bool down, const QColor& colour) {
  const int wing = (box.width() - shaft) / 2;
  for (int row = 0; row < box.height(); ++row) {
    const int fromTip = down ? box.height() - 1 - row : row;
    const int width = fromTip <= wing ? shaft + 2 * fromTip : shaft;
    p.fillRect(box.left() + (box.width() - width) / 2, box.top() + row, width, 1, colour);
  }
}

// Both directions: two rows, download above upload, each an arrow and the compact rate ("12M")
// right-aligned on the icon's edge. Rows under 9 pixels have no room for arrows: the order alone
// tells the directions (as in the wide image), and the colour style colours the text instead.
void drawBoth(QPainter& p, const MenuBarLook& look, const Palette& colours, int size) {
  const int height = (size - std::max(2, rounded(size / 11.0))) / 2;
  const bool arrows = height >= 9;
  const int natural = rounded(height * 0.6);
  const auto arrowFor = [&](int stroke) { return arrows ? arrowWidth(height, stroke) : 0; };
  // The weight follows the widest rate of the unit, not the rate itself, so that it holds still
  // while the rates change.
  const QString widest = QStringLiteral("999") + prefix(QStringLiteral("M"), look.bits);
  const int stroke = heaviest({widest}, height, natural, [&](int s) { return size - arrowFor(s) - s; });
  const int arrow = arrowFor(stroke);
  const int spaced = arrows ? arrow + stroke : 0;
  for (const bool down : {true, false}) {
    const QString text = compact(rate(look, down), look.bits);
    const int top = down ? 0 : size - height;
    const QColor& colour = down ? colours.down : colours.up;
    // The longest numbers may reach up to the arrow where the space beside it would squeeze them.
    const int left = crisp(text, height, stroke, natural, size - spaced) ? spaced : arrow;
    if (arrows) drawArrow(p, QRect(0, top, arrow, height), stroke, down, colour);
    drawText(p, text, height, stroke, natural, left, size, top, false, arrows ? colours.text : colour);
  }
}

// One direction: the number large across the top; beneath it, small, the arrow and the unit, or
// only the unit's prefix where the whole unit would not stay sharp.
void drawOne(QPainter& p, const MenuBarLook& look, const Palette& colours, int size) {
  const bool down = look.mode != QLatin1String("upload");
  const Rate r = rate(look, down);
  const int unitHeight = std::max(5, rounded(size * 0.3));
  const int numberHeight = size - unitHeight - std::max(2, rounded(size / 11.0));
  const int numberNatural = rounded(numberHeight * 0.55);
  const int numberStroke = heaviest({QStringLiteral("999")}, numberHeight, numberNatural, [&](int) { return size; });
  drawText(p, r.number, numberHeight, numberStroke, numberNatural, 0, size, 0, true, colours.text);

  const int natural = rounded(unitHeight * 0.6);
  const auto roomFor = [&](int s) { return size - arrowWidth(unitHeight, s) - s; };
  const bool whole = crisp(r.unit, unitHeight, 1, natural, roomFor(1)).has_value();
  const QString unit = whole ? r.unit : prefix(r.unit, look.bits);
  const int stroke = heaviest({unit}, unitHeight, natural, roomFor);
  const int arrow = arrowWidth(unitHeight, stroke);
  const int room = roomFor(stroke);
  const int width = std::min(room, typeFor(unit, unitHeight, stroke, natural, room).width(unit));
  const int left = (room - width) / 2;
  const int top = size - unitHeight;
  drawArrow(p, QRect(left, top, arrow, unitHeight), stroke, down, down ? colours.down : colours.up);
  drawText(p, unit, unitHeight, stroke, natural, left + arrow + stroke, size - left, top, false, colours.text);
}

}  // namespace

namespace {

// A panel does not say its colour, and the palette's text colour is only a guess at it (a dark bar
// under a light desktop theme is common). Ink that matches the panel reads as it is; ink that does not
// is set off by a thin halo of the opposite lightness, invisible where the ink does match.
QColor haloFor(const QColor& text) {
  QColor halo = text.lightness() < 128 ? QColor(255, 255, 255) : QColor(0, 0, 0);
  halo.setAlphaF(0.9f);
  return halo;
}

// `drawn` (premultiplied) over its own outline one pixel wide in `halo`: each pixel of the outline
// is as opaque as the most opaque pixel of `drawn` around it.
QImage withHalo(const QImage& drawn, const QColor& halo) {
  const int w = drawn.width();
  const int h = drawn.height();
  const QRgb colour = halo.rgb();
  const int opacity = halo.alpha();
  QImage out(drawn.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    const auto* above = reinterpret_cast<const QRgb*>(drawn.constScanLine(std::max(y - 1, 0)));
    const auto* here = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    const auto* below = reinterpret_cast<const QRgb*>(drawn.constScanLine(std::min(y + 1, h - 1)));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int cover = 0;
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx)
        cover = std::max({cover, qAlpha(above[nx]), qAlpha(here[nx]), qAlpha(below[nx])});
      row[x] = qPremultiply((colour & 0xFFFFFF) | (QRgb(cover * opacity / 255) << 24));
    }
  }
  QPainter(&out).drawImage(0, 0, drawn);
  return out;
}

}  // namespace

QImage image(const MenuBarLook& look, QRgb ink, int pixels) {
  if (pixels <= 0) return {};
  QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette colours = palette(look, ink);
    if (look.mode == QLatin1String("download") || look.mode == QLatin1String("upload"))
      drawOne(p, look, colours, pixels);
    else
      drawBoth(p, look, colours, pixels);
  }
  return withHalo(canvas, haloFor(palette(look, ink).text)).convertToFormat(QImage::Format_ARGB32);
}

void fitToPanel(MenuBarLook& look, QRgb& ink, bool paletteFollowsPanel) {
  if (paletteFollowsPanel) return;
  ink = qRgb(255, 255, 255);
  if (look.style == MenuBarStyle::colour) look.dark = true;
}

bool paletteFollowsPanel() {
  return qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

}  // namespace PanelIcon
