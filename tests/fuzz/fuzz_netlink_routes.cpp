// Parses arbitrary bytes as an rtnetlink route answer, with and without a sequence to keep. An error
// can only come with the end of the answer, and only usable default routes give an interface.
#include <cstdint>
#include <cstdlib>

#include "host/metering/linux/netlink_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto sequence : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{7}}) {
    const auto answer = parseNetlinkRoutes({data, size}, sequence);
    if (answer.error != 0 && !answer.done) std::abort();
    std::size_t usable = 0;
    for (const auto& route : answer.routes) usable += route.isUsableDefault() ? 1 : 0;
    if (defaultRouteInterfaces(answer.routes).size() != usable) std::abort();
  }
  return 0;
}
