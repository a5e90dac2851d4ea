#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

// The tray draws in points: one point is one pixel at scale 1. Images and measurements use a
// resolution of 72 dots per inch so that a font's point size is its size in drawing units.
void usePointResolution(QImage& image);
QFontMetricsF pointMetrics(const QFont& font);

// The system font at `points` and `weight`, with digits of one width so that numbers do not shift as
// they change. Qt 6.4 cannot ask a font for its tabular-figures feature, so the font is tested
// instead: when the system font's digits differ in width, the system's fixed-pitch font takes its place.
QFont monospacedDigitFont(double points, QFont::Weight weight);

// The family and weight, which together with the size tell the fonts of the tray apart.
QString fontName(const QFont& font);
