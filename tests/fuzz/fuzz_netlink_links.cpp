// Parses arbitrary bytes as an rtnetlink link answer. Every link kept must carry a name, and an
// error can only come with the end of the answer.
#include <cstdint>
#include <cstdlib>

#include "host/metering/linux/netlink_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto answer = parseNetlinkLinks({data, size});
  for (const auto& link : answer.links)
    if (link.name.empty()) std::abort();
  if (answer.error != 0 && !answer.done) std::abort();
  return 0;
}
