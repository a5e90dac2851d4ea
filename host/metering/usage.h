#pragma once

#include <cstdint>
#include <string>

#include "engine/value.h"

// The bytes of one period. "wifi" is every counted interface that is not cellular (Wi‑Fi and
// Ethernet); "mobile" is cellular interfaces plus everything moved while the network is metered.
struct Usage {
  std::int64_t wifiRx = 0;
  std::int64_t wifiTx = 0;
  std::int64_t mobileRx = 0;
  std::int64_t mobileTx = 0;

  bool operator==(const Usage&) const = default;

  // The day usage map that crosses the channel.
  engine::Map toMap(const std::string& dayKey) const {
    return {{"day", dayKey}, {"wifiRx", wifiRx}, {"wifiTx", wifiTx}, {"mobileRx", mobileRx}, {"mobileTx", mobileTx}};
  }
};
