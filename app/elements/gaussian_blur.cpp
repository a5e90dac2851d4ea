#include "app/elements/gaussian_blur.h"

#include <array>
#include <cmath>
#include <vector>

#include <QPainter>

namespace {

// The widths of three box blurs whose succession approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
  constexpr int kBoxes = 3;
  const double ideal = std::sqrt(12 * sigma * sigma / kBoxes + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12 * sigma * sigma - kBoxes * lower * lower - 4 * kBoxes * lower - 3 * kBoxes) / (-4 * lower - 4);
  const int smaller = int(std::round(m));
  std::array<int, 3> widths{};
  for (int i = 0; i < kBoxes; ++i) widths[size_t(i)] = i < smaller ? lower : upper;
  return widths;
}

// One box blur of radius `radius` over the `count` pixels of `in`, written to `out` at `stride` apart;
// pixels beyond the ends count as transparent.
void boxLine(const QRgb* in, QRgb* out, int count, int stride, int radius) {
  const double scale = 1.0 / (2 * radius + 1);
  std::array<long, 4> sum{};
  auto add = [&](int i, int sign) {
    if (i < 0 || i >= count) return;
    const QRgb p = in[i];
    sum[0] += sign * qAlpha(p);
    sum[1] += sign * qRed(p);
    sum[2] += sign * qGreen(p);
    sum[3] += sign * qBlue(p);
  };
  for (int i = 0; i < radius; ++i) add(i, 1);
  for (int i = 0; i < count; ++i) {
    add(i + radius, 1);
    out[i * stride] = qRgba(int(sum[1] * scale), int(sum[2] * scale), int(sum[3] * scale), int(sum[0] * scale));
    add(i - radius, -1);
  }
}

}  // namespace

void gaussianBlur(QImage& image, double sigma) {
  if (sigma <= 0 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  const int width = image.width();
  const int height = image.height();
  auto* pixels = reinterpret_cast<QRgb*>(image.bits());
  const int stride = int(image.bytesPerLine() / sizeof(QRgb));
  std::vector<QRgb> line(size_t(std::max(width, height)));
  for (const int box : boxWidths(sigma)) {
    const int radius = (box - 1) / 2;
    if (radius <= 0) continue;
    for (int y = 0; y < height; ++y) {
      QRgb* row = pixels + y * stride;
      std::copy(row, row + width, line.begin());
      boxLine(line.data(), row, width, 1, radius);
    }
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) line[size_t(y)] = pixels[y * stride + x];
      boxLine(line.data(), pixels + x, height, stride, radius);
    }
  }
}

void drawBlurred(QPainter& painter, const QRectF& area, double sigma, double resolution,
                 const std::function<void(QPainter&)>& draw) {
  const double scale = painter.device()->devicePixelRatioF() * resolution;
  const double pad = std::ceil(3 * sigma);
  const QRectF padded = area.adjusted(-pad, -pad, pad, pad);
  QImage image((padded.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  image.fill(Qt::transparent);
  {
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.scale(scale, scale);
    canvas.translate(-padded.topLeft());
    draw(canvas);
  }
  gaussianBlur(image, sigma * scale);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(padded, image);
  painter.restore();
}
