/*
 * Reads cumulative interface counters and turns two readings into bytes moved. A reading takes the
 * fast path over a cached list of links, asking for each one's 64-bit statistics, and falls back
 * to a full relisting when the cache is empty, old or no longer matches. The cache and the set of
 * local-only links are rebuilt together under one lock, and each reading carries its own copy of
 * that set for later comparison.
 */
#include "host/metering/traffic_counters.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

constexpr double listLifetime = 10;  // seconds of uptime a rebuilt interface list is trusted
constexpr std::uint64_t wrap32 = std::uint64_t{1} << 32;
constexpr double fastestLink = 1.25e9;  // bytes per second: 10 gigabits

// Atomic because bootTime, bootSession and uptime read it without taking linksLock.
std::atomic<CounterPlatform*> replacement{nullptr};

bool hasPrefix(const std::string& name, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return name.starts_with(p); });
}

// Link-local and all-zero addresses do not count as routable. For IPv6 the mask keeps the top two
// bits of the second byte, so fe80 through febf are all refused, while fec0 passes.
bool isRoutable(const InterfaceAddress& address) {
  const auto& b = address.bytes;
  const bool allZero = std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
  switch (address.family) {
    case AddressFamily::ipv4:
      return b.size() == 4 && !(b[0] == 169 && b[1] == 254) && !allZero;
    case AddressFamily::ipv6:
      return b.size() == 16 && !(b[0] == 0xFE && (b[1] & 0xC0) == 0x80) && !allZero;
    case AddressFamily::other:
      return false;
  }
  return false;
}

}  // namespace

bool InterfacePrefixes::isMobile(const std::string& name) const { return hasPrefix(name, mobile); }

bool InterfacePrefixes::isWifiEthernet(const std::string& name) const { return hasPrefix(name, wifiEthernet); }

// A local-only link counts just when the older reading had it with a routable address. If it is
// local in both readings, or new and local, its step is left out.
bool Counters::counts(const std::string& name, const Counters& older) const {
  if (!localOnly.contains(name)) return true;
  return older.ifaces.contains(name) && !older.localOnly.contains(name);
}

IfaceBytes Counters::moved(const Counters& since, double seconds) const {
  IfaceBytes sum;
  for (const auto& [name, now] : ifaces) {
    if (!counts(name, since)) continue;
    const auto before = since.ifaces.find(name);
    if (before == since.ifaces.end()) continue;  // a new interface only sets its baseline
    sum.rx += TrafficCounters::counterStep(before->second.rx, now.rx, wide, seconds);
    sum.tx += TrafficCounters::counterStep(before->second.tx, now.tx, wide, seconds);
  }
  return sum;
}

// With `mobile` false this takes every interface that is not mobile, local-only ones included.
std::uint64_t Counters::total(bool mobile, std::uint64_t IfaceBytes::*field) const {
  const auto& prefixes = InterfacePrefixes::platform();
  std::uint64_t sum = 0;
  for (const auto& [name, bytes] : ifaces)
    if (prefixes.isMobile(name) == mobile) sum += bytes.*field;
  return sum;
}

// A smaller value means a wrap or a restart. For 32-bit counters, 4294967000 followed by 500 one
// second later gives 500 + 4294967296 - 4294967000 = 796 bytes, a believable wrap. 1000000
// followed by 500 would need 4293967796 bytes in that second, above the 1.25e9 limit, so it is
// taken as a restart and gives 500.
std::uint64_t TrafficCounters::counterStep(std::uint64_t older, std::uint64_t newer, bool wide, double seconds) {
  if (newer >= older) return newer - older;
  if (!wide && older < wrap32) {
    const std::uint64_t wrapped = newer + wrap32 - older;
    if (seconds > 0 && static_cast<double>(wrapped) <= seconds * fastestLink) return wrapped;
  }
  return newer;  // the counter restarted from zero
}

std::set<std::string> TrafficCounters::localOnlyLinks(const std::vector<InterfaceAddress>& addresses) {
  const auto& prefixes = InterfacePrefixes::platform();
  std::set<std::string> addressed, routable;
  for (const auto& address : addresses) {
    if (!prefixes.isWifiEthernet(address.name)) continue;
    addressed.insert(address.name);
    if (isRoutable(address)) routable.insert(address.name);
  }
  std::set<std::string> local;
  // set_difference needs both ranges sorted, which std::set guarantees.
  std::set_difference(addressed.begin(), addressed.end(), routable.begin(), routable.end(),
                      std::inserter(local, local.end()));
  return local;
}

std::mutex TrafficCounters::linksLock;
std::vector<TrafficCounters::Link> TrafficCounters::links;
double TrafficCounters::listedAt = 0;
std::set<std::string> TrafficCounters::localLinks;

CounterPlatform& TrafficCounters::_platform() {
  CounterPlatform* replaced = replacement.load();
  return replaced ? *replaced : CounterPlatform::system();
}

void TrafficCounters::usePlatform(CounterPlatform* platform) {
  // Holding the lock keeps a running readMac from storing the old platform's links after they are
  // cleared.
  std::lock_guard lock(linksLock);
  replacement.store(platform);
  links.clear();
  listedAt = 0;
  localLinks.clear();
}

std::int64_t TrafficCounters::bootTime() { return _platform().bootTime(); }

std::optional<std::string> TrafficCounters::bootSession() { return _platform().bootSession(); }

double TrafficCounters::uptime() { return _platform().uptime(); }

std::optional<IfaceBytes> TrafficCounters::wideBytes(std::uint32_t index, const std::string& expecting) {
  auto stats = _platform().linkStats(index);
  // Another name means the index now belongs to another interface.
  if (!stats || stats->name != expecting) return std::nullopt;
  return stats->bytes;
}

std::pair<Counters, std::vector<TrafficCounters::Link>> TrafficCounters::readInterfaceList() {
  auto listed = _platform().interfaceList();
  // A failed listing gives a reading with no interfaces and `wide` false, and nothing to cache.
  if (!listed) return {};
  const auto& prefixes = InterfacePrefixes::platform();
  Counters counters;
  counters.wide = true;
  std::vector<Link> list;
  for (const auto& link : *listed) {
    if (!prefixes.isCounted(link.name)) continue;
    if (auto bytes = wideBytes(link.index, link.name)) {
      counters.ifaces[link.name] = *bytes;
      list.push_back({link.name, link.index});
    } else {
      // One fallback makes the whole reading narrow, since `wide` is a single flag for all
      // interfaces.
      counters.ifaces[link.name] = link.bytes;
      counters.wide = false;
    }
  }
  // A list with a fallback in it is not kept, so the next reading tries the fast read again.
  if (!counters.wide) list.clear();
  return {std::move(counters), std::move(list)};
}

// The caller must hold linksLock; the mutex is not recursive, so it is not taken again here. When
// the addresses cannot be read or there are none, no link is marked local-only and all of them
// count.
Counters TrafficCounters::relist(double now) {
  auto [counters, list] = readInterfaceList();
  std::set<std::string> local;
  if (auto addresses = _platform().interfaceAddresses(); addresses && !addresses->empty())
    local = localOnlyLinks(*addresses);
  links = std::move(list);
  localLinks = local;
  listedAt = now;
  counters.localOnly = std::move(local);
  return counters;
}

Counters TrafficCounters::readMac(double now) {
  std::lock_guard lock(linksLock);
  // A list made at uptime 100 serves readings until just before 110; the one at 110 relists.
  if (links.empty() || now - listedAt >= listLifetime) return relist(now);
  Counters counters;
  for (const auto& link : links) {
    auto bytes = wideBytes(link.index, link.name);
    // One link that vanished or changed its name makes the whole cache doubtful, so the values
    // gathered so far are dropped and everything is read again.
    if (!bytes) return relist(now);
    counters.ifaces[link.name] = *bytes;
  }
  counters.wide = true;
  counters.localOnly = localLinks;
  return counters;
}
