#pragma once

#include <optional>

#include <QString>

#include "app/data/speed_test_result.h"

// How much a busy connection delays everything else on it (bufferbloat): the latency under load
// less the idle ping.
enum class AddedDelay { low, moderate, high };

struct AddedDelayRating {
  // Under 30 ms low, under 100 ms moderate, else high.
  static AddedDelay of(double loadedMs, double idleMs);
  // The larger added delay of the two directions measured (not below 0); absent when neither was.
  static std::optional<double> worstAddedMs(const SpeedTestResult& result);
  static std::optional<AddedDelay> of(const SpeedTestResult& result);

  static QString label(AddedDelay rating);  // "Low", "Moderate" or "High"
  // One direction's loaded ping, "48 ms", or "—" when it was not measured.
  static QString pingText(std::optional<double> ms);
  // What a screen reader says for the loaded pings and their rating.
  static QString spoken(const SpeedTestResult& result);
  // What the rating means, for its tooltip and accessible description.
  static QString explanation(const SpeedTestResult& result);
};
