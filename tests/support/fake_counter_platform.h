#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/metering/traffic_counters.h"

// The first count a 32-bit interface counter cannot hold: there the kernel's count wraps to 0.
inline constexpr std::uint64_t wrap32 = std::uint64_t{1} << 32;

// Kernel readings built by a test: an interface list, per-index statistics, addresses, the boot and
// the uptime. Installed for the life of the object.
class FakeCounterPlatform final : public CounterPlatform {
 public:
  FakeCounterPlatform() { TrafficCounters::usePlatform(this); }
  ~FakeCounterPlatform() override { TrafficCounters::usePlatform(nullptr); }

  // One interface, listed and answering its index with its own name and these counters.
  void set(const std::string& name, std::uint32_t index, IfaceBytes bytes) {
    for (auto& link : list)
      if (link.index == index) link = {name, index, bytes};
    if (!hasIndex(index)) list.push_back({name, index, bytes});
    stats[index] = {name, bytes};
  }
  // Moves a set interface's counters forward, as traffic through it would.
  void addTraffic(std::uint32_t index, std::uint64_t rx, std::uint64_t tx = 0) {
    const LinkStats link = stats.at(index);
    set(link.name, index, {link.bytes.rx + rx, link.bytes.tx + tx});
  }
  // An IPv4 address of an interface (a link-layer entry is added for every listed interface).
  void address(const std::string& name, std::vector<std::uint8_t> bytes) {
    extraAddresses.push_back({name, bytes.size() == 4 ? AddressFamily::ipv4 : AddressFamily::ipv6, bytes});
  }

  std::optional<std::vector<ListedLink>> interfaceList() override {
    ++listReads;
    if (listFails) return std::nullopt;
    return list;
  }
  std::optional<LinkStats> linkStats(std::uint32_t index) override {
    ++statsReads;
    const auto found = stats.find(index);
    if (found == stats.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::vector<InterfaceAddress>> interfaceAddresses() override {
    std::vector<InterfaceAddress> all;
    for (const auto& link : list) all.push_back({link.name, AddressFamily::other, {}});
    all.insert(all.end(), extraAddresses.begin(), extraAddresses.end());
    return all;
  }
  std::int64_t bootTime() override { return boot.time; }
  std::optional<std::string> bootSession() override { return boot.session; }
  double uptime() override { return now; }

  std::vector<ListedLink> list;
  std::map<std::uint32_t, LinkStats> stats;
  std::vector<InterfaceAddress> extraAddresses;
  bool listFails = false;
  BootId boot{"session-1", 1700000000};
  double now = 100;
  int listReads = 0;
  int statsReads = 0;

 private:
  bool hasIndex(std::uint32_t index) const {
    for (const auto& link : list)
      if (link.index == index) return true;
    return false;
  }
};
