/*
 * Stores a finished image with the key isFor compares; clearing makes isFor fail.
 */
#include "app/elements/slide_image.h"

void SlideImage::set(QImage image, std::uint64_t drawing, QSizeF size, qreal ratio) {
  picture = std::move(image);
  maker = drawing;
  canvas = size;
  pixelRatio = ratio;
}

void SlideImage::clear() {
  picture = QImage();
  maker.reset();
}
