#include "host/menubar/fit_width.h"

#include <algorithm>

double FitWidth::width(double measured, double at, const QString& forKey) {
  if (forKey != key) {
    key = forKey;
    recent.clear();
  }
  // A reading from the future (the clock went back) or one `hold` seconds old no longer counts.
  std::erase_if(recent, [&](const Reading& r) { return r.time > at || at - r.time >= hold; });
  recent.push_back({at, measured});
  return std::max_element(recent.begin(), recent.end(),
                          [](const Reading& a, const Reading& b) { return a.width < b.width; })
      ->width;
}
