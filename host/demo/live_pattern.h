#pragma once

#include <cstdint>
#include <random>

// The demo's live traffic, one sample a second: a few MB/s that wander smoothly, with bursts of a
// large download and quiet stretches between them. The same seed gives the same sequence.
class LivePattern {
 public:
  struct Rates {
    double rx = 0;  // bytes per second
    double tx = 0;
  };

  explicit LivePattern(std::uint64_t seed) : generator(seed) {}

  Rates next();

 private:
  enum class Phase { steady, burst, quiet };

  void _choosePhase();
  double _target() const;

  std::mt19937_64 generator;
  Phase phase = Phase::steady;
  int secondsLeft = 0;
  double level = 2.5e6;  // the steady download rate the pattern drifts around
  double rx = 0;
  double tx = 0;
  int second = 0;
};
