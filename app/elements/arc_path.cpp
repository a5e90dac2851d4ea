/*
 * Turns canvas arcs into Qt painter paths by negating and rescaling their angles.
 */
#include "app/elements/arc_path.h"

#include <numbers>

double qtDegrees(double angle) { return -angle * 180 / std::numbers::pi; }

QPainterPath arcPath(QPointF centre, double radius, double startAngle, double sweep) {
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath path;
  // Without this move, arcTo would first draw a line from the origin.
  path.arcMoveTo(box, qtDegrees(startAngle));
  path.arcTo(box, qtDegrees(startAngle), qtDegrees(sweep));
  return path;
}
