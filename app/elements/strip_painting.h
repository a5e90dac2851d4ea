#pragma once

#include <functional>

#include <QRect>

class QPainter;

// Qt's raster engine hands every fill or image draw that spans 96 rows or more to its thread pool and
// waits for it. For the few hundred rows that a frame of a live screen repaints, the hand-off costs
// more than the drawing itself, so layers drawn on every frame are drawn in strips of fewer rows, each
// on this thread. `draw` is called once per strip of `area` (logical coordinates, no transform), with
// the painter clipped to the strip and to any clip it had; the painter's state is restored after each.
void drawInStrips(QPainter& painter, const QRect& area, const std::function<void()>& draw);
