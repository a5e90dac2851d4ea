/*
 * Implements the ordered map and the lenient reads of `Value`. Map entries sit in a plain vector,
 * so each lookup scans from the front and costs time in proportion to the size, while insertion
 * order comes for free.
 */
#include "value.h"

#include <cmath>
#include <limits>

namespace engine {

Map::Map(std::initializer_list<Entry> init) {
  for (const auto& [key, value] : init) set(key, value);
}

const Value* Map::find(std::string_view key) const {
  for (const auto& entry : entries)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

Value* Map::find(std::string_view key) {
  for (auto& entry : entries)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

void Map::set(std::string key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries.emplace_back(std::move(key), std::move(value));
}

void Map::appendNew(std::string key, Value value) { entries.emplace_back(std::move(key), std::move(value)); }

bool Map::erase(std::string_view key) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first == key) {
      entries.erase(it);
      return true;
    }
  }
  return false;
}

// Compares entry by entry, so two maps with the same entries in a different order are unequal.
bool Map::operator==(const Map& other) const { return entries == other.entries; }

double Value::numberOr(double fallback) const {
  if (const auto* i = asInt()) return static_cast<double>(*i);
  if (const auto* d = asDouble()) return *d;
  return fallback;
}

std::int64_t Value::intOr(std::int64_t fallback) const {
  if (const auto* i = asInt()) return *i;
  const auto* d = asDouble();
  if (!d || std::isnan(*d)) return fallback;
  // 2^63 is exact as a double, while the largest int64 is not. It does not fit itself, hence `>=`;
  // -2^63 does fit, hence the strict `<`.
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (*d >= limit) return std::numeric_limits<std::int64_t>::max();
  if (*d < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(*d);
}

const Value& Value::operator[](std::string_view key) const {
  // One shared null that outlives every call, so lookups can be chained through absent keys.
  static const Value null;
  const Map* map = asMap();
  if (!map) return null;
  const Value* found = map->find(key);
  return found ? *found : null;
}

}  // namespace engine
