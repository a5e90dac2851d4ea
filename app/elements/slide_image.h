#pragma once

#include <cstdint>
#include <optional>

#include <QImage>
#include <QSizeF>

// The scrolling chart's curves drawn once into an image, with what it was made for: the drawing (a
// number that changes with every new set of inputs), the canvas size and the device pixel ratio.
class SlideImage {
 public:
  bool isFor(std::uint64_t drawing, QSizeF size, qreal ratio) const {
    return maker == drawing && !picture.isNull() && canvas == size && pixelRatio == ratio;
  }
  void set(QImage image, std::uint64_t drawing, QSizeF size, qreal ratio);
  // Releases the image and forgets who made it.
  void clear();

  const QImage& image() const { return picture; }

 private:
  QImage picture;
  std::optional<std::uint64_t> maker;
  QSizeF canvas;
  qreal pixelRatio = 0;
};
