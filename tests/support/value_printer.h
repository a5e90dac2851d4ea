/*
 * Writes an engine value as JSON-like text by visiting its variant, with lists and maps recursing
 * into their items.
 */
#pragma once

#include <ostream>

#include "engine/value.h"

namespace engine {

// Lets GoogleTest show a Value readably in failure messages.
inline void PrintTo(const Value& value, std::ostream* out) {
  struct Printer {
    std::ostream& out;
    void operator()(std::monostate) const { out << "null"; }
    void operator()(bool b) const { out << (b ? "true" : "false"); }
    void operator()(std::int64_t i) const { out << i; }
    // The suffix tells a double from an integer: 3.0 prints as 3d, the integer 3 as plain 3.
    void operator()(double d) const { out << d << 'd'; }
    void operator()(const std::string& s) const { out << '"' << s << '"'; }
    void operator()(const Bytes& b) const { out << "<" << b.size() << " bytes>"; }
    void operator()(const List& l) const {
      out << '[';
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (i) out << ", ";
        std::visit(*this, l[i].raw());
      }
      out << ']';
    }
    void operator()(const Map& m) const {
      out << '{';
      bool first = true;
      for (const auto& [key, item] : m) {
        // The separator goes before each entry but the first, so an empty map prints as {} without
        // a stray comma.
        out << (first ? "" : ", ") << '"' << key << "\": ";
        std::visit(*this, item.raw());
        first = false;
      }
      out << '}';
    }
  };
  std::visit(Printer{*out}, value.raw());
}

}  // namespace engine
