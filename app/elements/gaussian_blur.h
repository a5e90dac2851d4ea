#pragma once

#include <functional>

#include <QImage>
#include <QRectF>

class QPainter;

// Blurs `image` in place with a Gaussian of standard deviation `sigma` (in the image's pixels),
// approximated by three box blurs per direction, so the cost does not grow with sigma (which blurs no
// wider beyond about 128 pixels). The image is converted to premultiplied ARGB first; edges fade
// towards transparent.
void gaussianBlur(QImage& image, double sigma);

// What `draw` paints inside `area`, blurred with `sigma` (logical pixels) in an image at `scale` device
// pixels per logical one, with room for the blur around `area`; paint() draws it back in place.
struct Blurred {
  QImage image;
  QRectF area;

  static Blurred of(const QRectF& area, double sigma, double scale, const std::function<void(QPainter&)>& draw);
  void paint(QPainter& painter) const;
};

// Draws what `draw` paints inside `area` onto `painter`, blurred with `sigma` (logical pixels). The
// drawing is made in an image at `resolution` × the device's pixel ratio (below 1 makes a wide blur
// cheaper) with room for the blur around `area`.
void drawBlurred(QPainter& painter, const QRectF& area, double sigma, double resolution,
                 const std::function<void(QPainter&)>& draw);
