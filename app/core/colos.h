#pragma once

#include <QString>

// The city label of a speed-test data-centre code ("fra" gives "Frankfurt"); anything that is not a
// known code, such as a city name already, comes back unchanged.
QString serverLabel(const QString& code);
