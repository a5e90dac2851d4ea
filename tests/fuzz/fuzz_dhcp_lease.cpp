// Searches arbitrary bytes as a DHCP lease. Whatever comes before it, the marker written plainly, as hex
// digit pairs or as dhclient's colon-separated hex on a line of its own must always be found.
#include <cstdint>
#include <cstdlib>

#include "host/meter/hotspot_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray lease(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  leaseSaysAndroidMetered(lease);
  for (const char* line : {"\nANDROID_METERED\n", "\nVENDOR_SPECIFIC=414E44524F49445F4D455445524544\n",
                           "\n  option vendor-encapsulated-options 41:4e:44:52:4f:49:44:5f:4d:45:54:45:52:45:44;\n"})
    if (!leaseSaysAndroidMetered(lease + line)) std::abort();
  return 0;
}
