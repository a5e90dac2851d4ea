// Feeds arbitrary bytes, line by line, to the response head parser of the speed test's HTTP client,
// then reads the service's headers from whatever head came out.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/features/speedtest/response_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  ResponseHeadParser parser;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto length = end == std::string_view::npos ? rest.size() : end + 1;
    if (parser.feed(rest.substr(0, length)) && parser.head().status < 200) std::abort();
    rest.remove_prefix(length);
  }
  for (const auto& [name, value] : parser.head().headers) {
    for (const char c : name) {
      if (c >= 'A' && c <= 'Z') std::abort();
    }
  }
  _serverInfo(parser.head().headers);
  return 0;
}
