#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include <QtGlobal>

// The rate arithmetic of one transfer phase: the live rate over a sliding 1-second window of ticks,
// and the final rate that leaves out the warm-up (the first 20 % of the phase, at least 1.5 s).
class PhaseRate {
 public:
  struct Live {
    double mbps;
    double fraction;  // of the phase done, 0 … 1
  };

  explicit PhaseRate(std::chrono::milliseconds duration);

  static std::chrono::milliseconds warmUpOf(std::chrono::milliseconds duration);

  Live onTick(std::chrono::milliseconds elapsed, qint64 bytes);

  // Mbit/s over the phase after the warm-up (or the whole phase, when it ended before the warm-up did).
  double finalRate(std::chrono::milliseconds elapsed, qint64 bytes) const;

 private:
  struct Sample {
    qint64 bytes;
    std::chrono::milliseconds t;
  };

  std::chrono::milliseconds duration;
  std::chrono::milliseconds warm;
  std::optional<Sample> baseline;
  std::deque<Sample> samples;
};
