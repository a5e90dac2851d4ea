#pragma once

#include <ostream>

#include "host/metering/usage.h"

// Shows a Usage in test failures as its four figures.
inline void PrintTo(const Usage& u, std::ostream* out) {
  *out << "{wifi " << u.wifiRx << "/" << u.wifiTx << ", mobile " << u.mobileRx << "/" << u.mobileTx << "}";
}
