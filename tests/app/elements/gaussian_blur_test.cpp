/*
 * Blurs plain filled rectangles and compares the pixels with what a true Gaussian would give. One
 * test follows the ink, symmetry and falloff of a small square at several sigmas; the other looks
 * at the flat inside and the fading borders of a half-filled image. The blur works in place, so
 * values from before it must be read first.
 */
#include <cmath>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/elements/gaussian_blur.h"

namespace {

QImage transparent(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so painting must not start before this.
  image.fill(Qt::transparent);
  return image;
}

double totalAlpha(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
  return sum;
}

// A premultiplied pixel never has a colour channel above its alpha.
bool premultiplied(const QImage& image) {
  // With 32 bits per pixel the rows have no padding, so one index can run through the whole image.
  const auto* pixels = reinterpret_cast<const QRgb*>(image.constBits());
  for (qsizetype i = 0; i < qsizetype(image.width()) * image.height(); ++i) {
    const QRgb p = pixels[i];
    if (qRed(p) > qAlpha(p) || qGreen(p) > qAlpha(p) || qBlue(p) > qAlpha(p)) return false;
  }
  return true;
}

// The blur of a square of side `w` along one axis, `x` from its centre: the Gaussian's share of the square.
double squareProfile(double x, double w, double sigma) {
  // The usual half and offset of a normal distribution are left out, because callers only use
  // ratios of two profiles.
  const auto cdf = [&](double at) { return std::erf(at / (sigma * std::sqrt(2.0))); };
  return cdf(x + w / 2) - cdf(x - w / 2);
}

TEST(GaussianBlur, SpreadsASquareLikeAGaussianAndKeepsItsInk) {
  constexpr int kSide = 15;
  constexpr int kCentre = 60;
  for (const double sigma : {2.0, 5.0, 12.5}) {
    // The square covers pixels 53 to 67, leaving 53 on each side: over four sigmas even at 12.5,
    // so hardly any ink runs off the image.
    QImage image = transparent(121);
    QPainter(&image).fillRect(QRect(kCentre - kSide / 2, kCentre - kSide / 2, kSide, kSide), QColor(40, 160, 220));
    const double before = totalAlpha(image);
    gaussianBlur(image, sigma);
    EXPECT_NEAR(totalAlpha(image), before, before * 0.02) << sigma;
    EXPECT_TRUE(premultiplied(image)) << sigma;
    EXPECT_EQ(qAlpha(image.pixel(kCentre - 12, kCentre)), qAlpha(image.pixel(kCentre + 12, kCentre))) << sigma;
    EXPECT_EQ(qAlpha(image.pixel(kCentre, kCentre - 12)), qAlpha(image.pixel(kCentre, kCentre + 12))) << sigma;
    const double peak = qAlpha(image.pixel(kCentre, kCentre));
    for (const int d : {4, 9, 16}) {
      // For sigma 5 and d = 9 this is about 0.763 / 1.733 = 0.44 of the peak.
      const double expected = squareProfile(d, kSide, sigma) / squareProfile(0, kSide, sigma);
      EXPECT_NEAR(qAlpha(image.pixel(kCentre + d, kCentre)) / peak, expected, 0.05) << sigma << " at " << d;
    }
  }
}

TEST(GaussianBlur, AFilledAreaStaysExactlyFilledInsideAndFadesAtTheEdges) {
  QImage image = transparent(80);
  QPainter(&image).fillRect(QRect(0, 0, 80, 40), QColor(255, 128, 0));
  gaussianBlur(image, 3);
  EXPECT_EQ(image.pixel(40, 10), qRgba(255, 128, 0, 255)) << "deep inside, nothing changes";
  EXPECT_EQ(qAlpha(image.pixel(40, 75)), 0) << "far outside, nothing arrives";
  EXPECT_LT(qAlpha(image.pixel(0, 10)), 255) << "the image's own edge fades, as if transparent beyond";
  EXPECT_NEAR(qAlpha(image.pixel(40, 39)) + qAlpha(image.pixel(40, 40)), 255, 6)
      << "what the last row inside loses, the first row outside gains";
}

}  // namespace
