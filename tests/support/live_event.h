#pragma once

#include <cstdint>

#include "engine/meter_protocol.h"
#include "engine/value.h"

// One live event as a host sends it on the live channel.
inline engine::Value liveEvent(double rx, double tx, const char* net = "wifi", std::int64_t ts = 1742000000000) {
  namespace key = meter_protocol::live;
  return engine::Map{{key::rx, rx}, {key::tx, tx}, {key::net, net}, {key::ts, ts}};
}
