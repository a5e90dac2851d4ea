#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <QString>

namespace engine {

class Value;

using Bytes = std::vector<std::uint8_t>;
using List = std::vector<Value>;

// A map with string keys that keeps its insertion order, so that what one side builds arrives in
// the same order on the other.
class Map {
 public:
  using Entry = std::pair<std::string, Value>;

  Map() = default;
  Map(std::initializer_list<Entry> entries);

  // The value under `key`, or nullptr.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Replaces the value of an existing key in place; a new key goes to the end.
  void set(std::string key, Value value);
  // Adds an entry at the end without looking for the key: for builders that already know it is new.
  void appendNew(std::string key, Value value);
  bool erase(std::string_view key);

  std::size_t size() const;
  bool empty() const;
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;

  bool operator==(const Map& other) const;

 private:
  std::vector<Entry> entries;
};

// One value of the channel codec: null, bool, 64-bit integer, double, UTF-8 string, bytes, list or map.
class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, List, Map>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : storage(v) {}
  Value(int v) : storage(std::int64_t{v}) {}
  Value(long v) : storage(std::int64_t{v}) {}
  Value(long long v) : storage(std::int64_t{v}) {}
  Value(unsigned v) : storage(std::int64_t{v}) {}
  Value(double v) : storage(v) {}
  Value(const char* v) : storage(std::string(v)) {}
  Value(std::string v) : storage(std::move(v)) {}
  Value(std::string_view v) : storage(std::string(v)) {}
  Value(const QString& v) : storage(v.toStdString()) {}
  Value(Bytes v) : storage(std::move(v)) {}
  Value(List v) : storage(std::move(v)) {}
  Value(Map v) : storage(std::move(v)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(storage); }
  bool isBool() const { return std::holds_alternative<bool>(storage); }
  bool isInt() const { return std::holds_alternative<std::int64_t>(storage); }
  bool isDouble() const { return std::holds_alternative<double>(storage); }
  bool isNumber() const { return isInt() || isDouble(); }
  bool isString() const { return std::holds_alternative<std::string>(storage); }
  bool isBytes() const { return std::holds_alternative<Bytes>(storage); }
  bool isList() const { return std::holds_alternative<List>(storage); }
  bool isMap() const { return std::holds_alternative<Map>(storage); }

  // Typed access: a pointer to the value when it has that kind, nullptr otherwise.
  const bool* asBool() const { return std::get_if<bool>(&storage); }
  const std::int64_t* asInt() const { return std::get_if<std::int64_t>(&storage); }
  const double* asDouble() const { return std::get_if<double>(&storage); }
  const std::string* asString() const { return std::get_if<std::string>(&storage); }
  const Bytes* asBytes() const { return std::get_if<Bytes>(&storage); }
  const List* asList() const { return std::get_if<List>(&storage); }
  const Map* asMap() const { return std::get_if<Map>(&storage); }
  List* asList() { return std::get_if<List>(&storage); }
  Map* asMap() { return std::get_if<Map>(&storage); }

  // A number of either kind as a double; `fallback` for anything else.
  double numberOr(double fallback) const;
  // A number of either kind converted to an integer (doubles truncate toward zero and saturate).
  std::int64_t intOr(std::int64_t fallback) const;
  bool boolOr(bool fallback) const { return isBool() ? *asBool() : fallback; }
  std::string stringOr(std::string fallback) const { return isString() ? *asString() : std::move(fallback); }
  QString toQString() const { return isString() ? QString::fromStdString(*asString()) : QString(); }

  // The entry of a map value, or a null value when this is not a map or has no such key.
  const Value& operator[](std::string_view key) const;

  const Storage& raw() const { return storage; }
  bool operator==(const Value& other) const { return storage == other.storage; }

 private:
  Storage storage;
};

// Map's members that need a complete Value.
inline std::size_t Map::size() const { return entries.size(); }
inline bool Map::empty() const { return entries.empty(); }
inline std::vector<Map::Entry>::const_iterator Map::begin() const { return entries.begin(); }
inline std::vector<Map::Entry>::const_iterator Map::end() const { return entries.end(); }

}  // namespace engine
