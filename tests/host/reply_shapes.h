#pragma once

#include <initializer_list>
#include <utility>

#include "engine/value.h"

// What the App reads from a host's replies, checked by kind rather than by value.

// One day's usage: the text "day" and four counters that are not negative.
inline bool isDayMap(const engine::Value& v) {
  if (!v.isMap() || !v["day"].isString()) return false;
  for (const char* key : {"wifiRx", "wifiTx", "mobileRx", "mobileTx"})
    if (!v[key].isInt() || v[key].intOr(-1) < 0) return false;
  return true;
}

// A map whose listed keys hold values of the listed kinds.
inline bool hasKinds(const engine::Value& v,
                     std::initializer_list<std::pair<const char*, bool (engine::Value::*)() const>> entries) {
  if (!v.isMap()) return false;
  for (const auto& [key, kind] : entries)
    if (!(v[key].*kind)()) return false;
  return true;
}
