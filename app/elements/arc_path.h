#pragma once

#include <QPainterPath>
#include <QPointF>

// An open arc around `centre`; angles are in radians on the canvas: 0 points right and they grow
// clockwise (downwards), as does a positive sweep.
QPainterPath arcPath(QPointF centre, double radius, double startAngle, double sweep);

// The canvas angle `angle` (radians, clockwise) as the degrees Qt's gradients and arcs take
// (counter-clockwise).
double qtDegrees(double angle);
