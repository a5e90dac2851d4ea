#include "app/elements/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// A box of `radius` needs the mean of 2 × radius + 1 values; it is taken as a fixed-point product,
// rounded to the nearest value so that a thin spread of colour keeps its ink, with the reciprocal
// rounded up so that a run of equal values keeps its value exactly.
struct Mean {
  explicit Mean(int radius) : reciprocal(((1ull << kShift) + 2 * unsigned(radius)) / (2 * unsigned(radius) + 1)) {}
  int operator()(std::uint64_t sum) const { return int((sum * reciprocal + (1ull << (kShift - 1))) >> kShift); }
  static constexpr int kShift = 24;
  std::uint64_t reciprocal;
};

// A pixel's four channels spread into the 16-bit lanes of one word (blue lowest, alpha highest), so
// that a box's running sum adds or removes a pixel in one step. A lane holds the sum of up to 257
// pixels, which bounds a box's radius at kMaxRadius.
constexpr int kMaxRadius = 128;

inline std::uint64_t lanes(QRgb pixel) {
  const std::uint64_t p = pixel;
  return (p & 0xff) | ((p & 0xff00) << 8) | ((p & 0xff0000) << 16) | ((p & 0xff000000) << 24);
}

// The mean of a box's window, lane by lane, as a pixel again.
inline QRgb meanOf(std::uint64_t sum, const Mean& mean) {
  return QRgb(mean(sum & 0xffff)) | QRgb(mean((sum >> 16) & 0xffff)) << 8 | QRgb(mean((sum >> 32) & 0xffff)) << 16 |
         QRgb(mean(sum >> 48)) << 24;
}

// One box blur of `radius` along every row; pixels beyond the ends count as transparent.
void boxRows(QImage& image, int radius) {
  const int width = image.width();
  const Mean mean(radius);
  std::vector<QRgb> line(static_cast<size_t>(width));
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::copy(row, row + width, line.begin());
    std::uint64_t sum = 0;
    for (int x = 0; x < std::min(radius, width); ++x) sum += lanes(line[size_t(x)]);
    for (int x = 0; x < width; ++x) {
      if (x + radius < width) sum += lanes(line[size_t(x + radius)]);
      row[x] = meanOf(sum, mean);
      if (x >= radius) sum -= lanes(line[size_t(x - radius)]);
    }
  }
}

// One box blur of `radius` along every column, as running sums per column that move down the image
// row by row, so that memory is read in the order it lies. Rows are read from a copy, since the row
// that leaves a window has been written already.
void boxColumns(QImage& image, int radius) {
  const int width = image.width();
  const int height = image.height();
  const QImage source = image.copy();
  const Mean mean(radius);
  std::vector<std::uint64_t> sums(static_cast<size_t>(width));
  const auto addRow = [&](int y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < width; ++x) sums[size_t(x)] += lanes(in[x]);
  };
  for (int y = 0; y < std::min(radius, height); ++y) addRow(y);
  for (int y = 0; y < height; ++y) {
    if (y + radius < height) addRow(y + radius);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = meanOf(sums[size_t(x)], mean);
    if (y >= radius) {
      const auto* leaving = reinterpret_cast<const QRgb*>(source.constScanLine(y - radius));
      for (int x = 0; x < width; ++x) sums[size_t(x)] -= lanes(leaving[x]);
    }
  }
}

}  // namespace

void gaussianBlur(QImage& image, double sigma) {
  if (sigma <= 0 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  for (const int box : boxWidths(sigma)) {
    const int radius = std::min((box - 1) / 2, kMaxRadius);
    if (radius <= 0) continue;
    boxRows(image, radius);
    boxColumns(image, radius);
  }
}

Blurred Blurred::of(const QRectF& area, double sigma, double scale, const std::function<void(QPainter&)>& draw) {
  const double pad = std::ceil(3 * sigma);
  const QRectF padded = area.adjusted(-pad, -pad, pad, pad);
  QImage image((padded.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  {
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.scale(scale, scale);
    canvas.translate(-padded.topLeft());
    draw(canvas);
  }
  gaussianBlur(image, sigma * scale);
  return {std::move(image), padded};
}

void Blurred::paint(QPainter& painter) const {
  if (image.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(area, image);
  painter.restore();
}

void drawBlurred(QPainter& painter, const QRectF& area, double sigma, double resolution,
                 const std::function<void(QPainter&)>& draw) {
  Blurred::of(area, sigma, painter.device()->devicePixelRatioF() * resolution, draw).paint(painter);
}
