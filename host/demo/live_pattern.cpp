#include "host/demo/live_pattern.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

}  // namespace

void LivePattern::_choosePhase() {
  std::uniform_real_distribution<double> pick(0, 1);
  const double roll = pick(generator);
  if (roll < 0.15) {
    phase = Phase::burst;
    secondsLeft = std::uniform_int_distribution<int>(3, 7)(generator);
  } else if (roll < 0.3) {
    phase = Phase::quiet;
    secondsLeft = std::uniform_int_distribution<int>(2, 6)(generator);
  } else {
    phase = Phase::steady;
    secondsLeft = std::uniform_int_distribution<int>(5, 15)(generator);
    level = std::uniform_real_distribution<double>(1.5e6, 4.5e6)(generator);
  }
}

double LivePattern::_target() const {
  switch (phase) {
    case Phase::burst:
      return 11e6;
    case Phase::quiet:
      return 20e3;
    case Phase::steady:
      break;
  }
  // A slow swell over about half a minute keeps the steady stretches from looking flat.
  return level * (1 + 0.25 * std::sin(2 * pi * second / 27.0));
}

LivePattern::Rates LivePattern::next() {
  if (secondsLeft-- <= 0) _choosePhase();
  ++second;
  std::uniform_real_distribution<double> jitter(0.85, 1.15);
  // Rates approach their target over a few seconds, as a real transfer ramps up and down.
  rx += (_target() * jitter(generator) - rx) * 0.5;
  const double uploadShare = phase == Phase::burst ? 0.04 : 0.12;
  tx += (_target() * uploadShare * jitter(generator) - tx) * 0.5;
  return {std::max(rx, 0.0), std::max(tx, 0.0)};
}
