// Walks arbitrary bytes as a macOS interface-list buffer. Every link found must carry a name.
#include <cstdint>
#include <cstdlib>

#include "host/metering/mac_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& link : parseInterfaceList2({data, size}))
    if (link.name.empty()) std::abort();
  return 0;
}
