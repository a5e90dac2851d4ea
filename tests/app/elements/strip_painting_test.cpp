#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <gtest/gtest.h>

#include "app/elements/strip_painting.h"

namespace {

// A picture with a different colour in every pixel, so that a missed or doubled row shows.
QImage pattern(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 200));
  return image;
}

QImage canvas(QSize logical, qreal ratio) {
  QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  return image;
}

struct StripCase {
  const char* name;
  qreal ratio;
  QRect area;
  bool clipped;  // the painter already has a clip of its own
};

class StripPainting : public testing::TestWithParam<StripCase> {};

// Strips draw exactly the picture one draw would (no row missed or drawn twice), within the painter's
// own clip; each strip stays under the raster engine's threshold of 96 device rows, and the painter's
// clip is what it was afterwards.
TEST_P(StripPainting, DrawTheSamePictureInStripsUnderTheThreshold) {
  const StripCase c = GetParam();
  const QSize logical(120, 260);
  const QImage source = pattern(logical * c.ratio);
  QImage picture = source;
  picture.setDevicePixelRatio(c.ratio);
  QPainterPath ownClip;
  ownClip.addEllipse(QRectF(10, 20, 100, 200));

  QImage once = canvas(logical, c.ratio);
  QImage strips = canvas(logical, c.ratio);
  {
    QPainter painter(&once);
    if (c.clipped) painter.setClipPath(ownClip);
    painter.setClipRect(c.area, Qt::IntersectClip);
    painter.drawImage(QPointF(0, 0), picture);
  }
  {
    QPainter painter(&strips);
    if (c.clipped) painter.setClipPath(ownClip);
    const QRegion before = painter.clipRegion();
    drawInStrips(painter, c.area, [&] {
      const QRectF strip = painter.clipBoundingRect();
      EXPECT_LT(strip.height() * c.ratio, 96) << strip.y();
      painter.drawImage(QPointF(0, 0), picture);
    });
    EXPECT_EQ(painter.hasClipping(), c.clipped);
    if (c.clipped) {
      EXPECT_EQ(painter.clipRegion(), before);
    }
  }
  EXPECT_EQ(strips, once);
}

INSTANTIATE_TEST_SUITE_P(Cases, StripPainting,
                         testing::Values(StripCase{"WholeCanvas", 1, {0, 0, 120, 260}, false},
                                         StripCase{"OddArea", 1, {7, 13, 90, 201}, false},
                                         StripCase{"OneRow", 1, {0, 50, 120, 1}, false},
                                         StripCase{"HighDensity", 2, {0, 0, 120, 260}, false},
                                         StripCase{"FractionalDensity", 1.5, {3, 5, 100, 250}, false},
                                         StripCase{"WithinAnOwnClip", 1, {0, 0, 120, 260}, true},
                                         StripCase{"HighDensityWithinAnOwnClip", 2, {5, 30, 110, 200}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
