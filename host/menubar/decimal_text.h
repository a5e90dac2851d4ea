#pragma once

#include <QString>

// `value` with exactly `decimals` digits after a point, rounded like printf's "%.Nf" but always with a
// point: the C library's printf follows the user's locale once Qt has set it, and the tray's numbers
// must not.
QString fixedDecimals(double value, int decimals);
