#pragma once

#include <cstdint>

// A mebibyte, the unit the usage tests count their bytes in.
inline constexpr std::int64_t kMB = std::int64_t{1} << 20;
