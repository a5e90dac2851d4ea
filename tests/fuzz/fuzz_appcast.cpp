// Appcast feeds come from the network: parsing any bytes must end in items or an error, never a fault.
#include <cstddef>
#include <cstdint>

#include "host/app/appcast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Appcast feed = parseAppcast(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (const AppcastItem* newest = newestItem(feed.items)) compareVersions(newest->version, newest->displayVersion);
  return 0;
}
