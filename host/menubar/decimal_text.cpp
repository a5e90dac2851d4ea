#include "host/menubar/decimal_text.h"

#include <array>
#include <charconv>

QString fixedDecimals(double value, int decimals) {
  std::array<char, 400> text{};  // room for the widest double in fixed notation
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  return QString::fromLatin1(text.data(), result.ptr - text.data());
}
