#include "app/elements/app_logo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "app/elements/arc_path.h"
#include "app/elements/gaussian_blur.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kGaugeStart = 155;  // degrees, clockwise from the right
constexpr double kGaugeSweep = 230;
constexpr double kGaugeValue = 0.72;
constexpr double kGaugeStroke = 0.095;
constexpr QRgb kOrange = 0xFFFF6D00;
constexpr QRgb kRed = 0xFFE53A1E;

double radians(double degrees) { return degrees * kPi / 180; }

QColor withOpacity(QRgb rgb, double opacity) {
  QColor colour = QColor::fromRgba(rgb);
  colour.setAlphaF(float(opacity));
  return colour;
}

// The shapes of the speedometer for a side s.
struct Glyph {
  QPointF hub;  // the gauge's centre P
  double radius;
  QPainterPath needle;
  QRectF panel;
  double panelRadius;
  double hubRadius;

  explicit Glyph(double s)
      : hub(0.5 * s, 0.5 * s + 0.041 * s),
        radius(0.3 * s),
        panel(QRectF(0, 0, 0.34 * s, 0.13 * s).translated(hub + QPointF(0, 0.2 * s) - QPointF(0.17 * s, 0.065 * s))),
        panelRadius(0.036 * s),
        hubRadius(0.062 * s) {
    const double angle = radians(kGaugeStart + kGaugeValue * kGaugeSweep);
    const QPointF u(std::cos(angle), std::sin(angle));
    const QPointF n(-u.y(), u.x());
    const QPointF tip = hub + 0.235 * s * u;
    const double round = 0.013 * s;
    needle.moveTo(hub + 0.04 * s * n);
    needle.lineTo(tip + round * n);
    // The rounded tip: half a turn from the n side through the point to the −n side.
    const QRectF tipBox(tip.x() - round, tip.y() - round, 2 * round, 2 * round);
    needle.arcTo(tipBox, qtDegrees(angle + kPi / 2), qtDegrees(-kPi));
    needle.lineTo(hub - 0.04 * s * n);
    needle.closeSubpath();
  }

  QPainterPath shapes(QPointF offset) const {
    QPainterPath path = needle.translated(offset);
    path.addEllipse(hub + offset, hubRadius, hubRadius);
    path.addRoundedRect(panel.translated(offset), panelRadius, panelRadius);
    return path;
  }

  QPainterPath arc(double sweepDegrees) const {
    return arcPath(hub, radius, radians(kGaugeStart), radians(sweepDegrees));
  }
};

}  // namespace

AppLogoPainter::Metrics AppLogoPainter::metrics(double side) {
  return {kGaugeStroke * side, 0.046 * side, 0.07 * side, 0.019 * side};
}

void AppLogoPainter::paint(QPainter& painter, QSizeF size) const {
  const double side = std::min(size.width(), size.height());
  if (side <= 0) return;
  painter.save();
  painter.setClipRect(QRectF(0, 0, side, side), Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing);
  _paintBackground(painter, side);
  _paintGlyph(painter, side);
  painter.restore();
}

void AppLogoPainter::_paintBackground(QPainter& painter, double s) {
  const QRectF square(0, 0, s, s);
  QLinearGradient base(square.topLeft(), square.bottomRight());
  base.setColorAt(0, QColor::fromRgba(0xFFFFA445));
  base.setColorAt(0.5, QColor::fromRgba(kOrange));
  base.setColorAt(1, QColor::fromRgba(kRed));
  painter.fillRect(square, base);

  // Centres given in alignment coordinates: −1..1 across the square.
  auto aligned = [s](double x, double y) { return QPointF((x + 1) * s / 2, (y + 1) * s / 2); };
  QRadialGradient highlight(aligned(-0.65, -0.75), 0.95 * s);
  highlight.setColorAt(0, withOpacity(0xFFFFFFFF, 0.26));
  highlight.setColorAt(1, withOpacity(0xFFFFFFFF, 0));
  painter.fillRect(square, highlight);

  QRadialGradient shade(aligned(0.8, 1.0), 0.9 * s);
  shade.setColorAt(0, withOpacity(0xFF000000, 0.28));
  shade.setColorAt(1, withOpacity(0xFF000000, 0));
  painter.fillRect(square, shade);
}

void AppLogoPainter::_paintGlyph(QPainter& painter, double s) {
  const Glyph glyph(s);
  const QRectF square(0, 0, s, s);
  const Metrics m = metrics(s);
  const QPainterPath shadow = glyph.shapes(QPointF(0, 0.012 * s));
  drawBlurred(painter, square, 0.022 * s, 1,
              [&](QPainter& canvas) { canvas.fillPath(shadow, withOpacity(0xFF7A1800, 0.32)); });

  auto stroke = [&](const QColor& colour, double width) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
  };
  stroke(withOpacity(0xFFFFFFFF, 0.26), m.gaugeStroke);
  painter.drawPath(glyph.arc(kGaugeSweep));
  const QPainterPath value = glyph.arc(kGaugeValue * kGaugeSweep);
  drawBlurred(painter, square, 0.7 * m.gaugeStroke, 1, [&](QPainter& canvas) {
    canvas.setPen(QPen(withOpacity(0xFFFFF1C9, 0.5), 1.6 * m.gaugeStroke, Qt::SolidLine, Qt::RoundCap));
    canvas.drawPath(value);
  });
  stroke(Qt::white, m.gaugeStroke);
  painter.drawPath(value);

  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawPath(glyph.needle);
  painter.drawEllipse(glyph.hub, glyph.hubRadius, glyph.hubRadius);
  painter.setBrush(QColor::fromRgba(kOrange));
  painter.drawEllipse(glyph.hub, 0.024 * s, 0.024 * s);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(glyph.panel, glyph.panelRadius, glyph.panelRadius);

  painter.setPen(QPen(QColor::fromRgba(kRed), m.digitStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  const std::array<int, 3> digits{0, 4, 2};
  const double cell = glyph.panel.width() / 3;
  for (int i = 0; i < 3; ++i) {
    const QPointF centre(glyph.panel.left() + cell * (i + 0.5), glyph.panel.center().y());
    painter.drawPath(_sevenSegment(digits[size_t(i)], centre, m.digitWidth, m.digitHeight));
  }
}

QPainterPath AppLogoPainter::_sevenSegment(int digit, QPointF centre, double width, double height) {
  const double l = centre.x() - width / 2, r = centre.x() + width / 2;
  const double t = centre.y() - height / 2, m = centre.y(), b = centre.y() + height / 2;
  struct Segment {
    QPointF from, to;
    std::initializer_list<int> digits;
  };
  const std::array<Segment, 7> segments{{
      {{l, t}, {r, t}, {0, 2, 3, 5, 6, 7, 8, 9}},     // top
      {{l, t}, {l, m}, {0, 4, 5, 6, 8, 9}},           // upper left
      {{r, t}, {r, m}, {0, 1, 2, 3, 4, 7, 8, 9}},     // upper right
      {{l, m}, {r, m}, {2, 3, 4, 5, 6, 8, 9}},        // middle
      {{l, m}, {l, b}, {0, 2, 6, 8}},                 // lower left
      {{r, m}, {r, b}, {0, 1, 3, 4, 5, 6, 7, 8, 9}},  // lower right
      {{l, b}, {r, b}, {0, 2, 3, 5, 6, 8}},           // bottom
  }};
  QPainterPath path;
  for (const Segment& segment : segments) {
    if (std::find(segment.digits.begin(), segment.digits.end(), digit) == segment.digits.end()) continue;
    path.moveTo(segment.from);
    path.lineTo(segment.to);
  }
  return path;
}

AppLogo::AppLogo(int side, QWidget* parent) : QWidget(parent), length(side) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(length, length);
}

void AppLogo::setSide(int side) {
  if (side == length) return;
  length = side;
  setFixedSize(length, length);
  updateGeometry();
}

QImage AppLogo::_cornerMask(int side, QSize pixels, qreal ratio) {
  QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(ratio);
  mask.fill(Qt::transparent);
  QPainter painter(&mask);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawRoundedRect(QRectF(0, 0, side, side), kCornerShare * side, kCornerShare * side);
  return mask;
}

QImage AppLogo::picture(int side, qreal ratio) {
  const QSize pixels = QSize(side, side) * ratio;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter canvas(&image);
    AppLogoPainter().paint(canvas, QSizeF(side, side));
    // A clip path has hard edges; keeping the picture only where a smooth rounded square covers a
    // mask does not.
    canvas.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    canvas.drawImage(QRectF(0, 0, side, side), _cornerMask(side, pixels, ratio));
  }
  return image;
}

void AppLogo::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  if (cache.size() != QSize(length, length) * ratio) {
    cache = QPixmap::fromImage(picture(length, ratio));
    ++renders;
  }
  QPainter(this).drawPixmap(0, 0, cache);
}
