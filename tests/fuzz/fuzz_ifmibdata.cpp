// Reads arbitrary bytes as a macOS per-interface statistics record.
#include <cstdint>
#include <cstdlib>

#include "host/metering/mac_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto stats = parseIfmibdata({data, size});
  if (stats.has_value() != (size >= 132)) std::abort();
  return 0;
}
