#include "app/elements/strip_painting.h"

#include <algorithm>
#include <cmath>

#include <QPaintDevice>
#include <QPainter>

namespace {
// Below the raster engine's threshold of 96, in device pixels.
constexpr int kStripRows = 64;
}  // namespace

void drawInStrips(QPainter& painter, const QRect& area, const std::function<void()>& draw) {
  // The strips are cut on device rows, so that neighbours share no row at a fractional pixel ratio.
  const qreal ratio = painter.device()->devicePixelRatioF();
  const int first = int(std::floor(area.top() * ratio));
  const int end = int(std::ceil((area.bottom() + 1) * ratio));
  for (int row = first; row < end; row += kStripRows) {
    const qreal top = std::max<qreal>(area.top(), row / ratio);
    const qreal bottom = std::min<qreal>(area.bottom() + 1, (row + kStripRows) / ratio);
    painter.save();
    painter.setClipRect(QRectF(area.left(), top, area.width(), bottom - top), Qt::IntersectClip);
    draw();
    painter.restore();
  }
}
