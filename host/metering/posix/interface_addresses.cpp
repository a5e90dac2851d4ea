/*
 * Copies the system's linked list of interface addresses into plain values that outlive it. Each
 * entry with an address becomes one element, so an interface with several addresses appears
 * several times.
 */
#include "host/metering/interface_addresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace {

InterfaceAddress addressOf(const ifaddrs& entry) {
  InterfaceAddress address;
  address.name = entry.ifa_name;
  if (entry.ifa_addr->sa_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(*entry.ifa_addr).sin_addr;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&in);
    address.family = AddressFamily::ipv4;
    // The bytes stay in network order, so the first one is the leading octet.
    address.bytes.assign(b, b + 4);
  } else if (entry.ifa_addr->sa_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(*entry.ifa_addr).sin6_addr;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&in6);
    address.family = AddressFamily::ipv6;
    address.bytes.assign(b, b + 16);
  }
  return address;
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> readInterfaceAddresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  // Frees the list on every way out, also when growing the vector throws.
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, ::freeifaddrs);
  std::vector<InterfaceAddress> addresses;
  // getifaddrs may give entries without an address; addressOf would dereference null on them.
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    if (entry->ifa_addr) addresses.push_back(addressOf(*entry));
  return addresses;
}
