// The counters on Linux: rtnetlink stands in for the interface-list and per-interface sysctl
// reads, /proc for the boot's identity.
#include <ctime>
#include <fstream>
#include <memory>

#include "host/metering/interface_addresses.h"
#include "host/metering/linux/netlink_queries.h"
#include "host/metering/traffic_counters.h"

namespace {

// Asks on the calling thread's socket. Opening a socket costs more than the question, so each
// thread keeps one; a socket answers for the network namespace its thread was in when it opened
// it. A failed conversation closes it, so no stale answer is ever read.
std::optional<std::vector<NetlinkLink>> getLinks(bool dump, std::uint32_t index) {
  thread_local std::unique_ptr<NetlinkSocket> socket;
  if (!socket) socket = std::make_unique<NetlinkSocket>();
  auto links = askLinks(*socket, dump, index);
  if (!links) socket.reset();
  return links;
}

class LinuxCounters final : public CounterPlatform {
 public:
  std::optional<std::vector<ListedLink>> interfaceList() override {
    auto links = getLinks(true, 0);
    if (!links) return std::nullopt;
    std::vector<ListedLink> listed;
    for (auto& link : *links) {
      // The list's counters are taken as possibly 32 bits wide whatever their source.
      const IfaceBytes bytes = link.stats64 ? *link.stats64 : link.stats32.value_or(IfaceBytes{});
      listed.push_back({std::move(link.name), link.index, bytes});
    }
    return listed;
  }

  std::optional<LinkStats> linkStats(std::uint32_t index) override {
    auto links = getLinks(false, index);
    if (!links || links->size() != 1 || links->front().index != index || !links->front().stats64) return std::nullopt;
    return LinkStats{std::move(links->front().name), *links->front().stats64};
  }

  std::optional<std::vector<InterfaceAddress>> interfaceAddresses() override { return readInterfaceAddresses(); }

  std::int64_t bootTime() override {
    std::ifstream stat("/proc/stat");
    std::string word;
    while (stat >> word) {
      if (word != "btime") continue;
      std::int64_t seconds = 0;
      return stat >> seconds ? seconds : 0;
    }
    return 0;
  }

  std::optional<std::string> bootSession() override {
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string session;
    if (!std::getline(file, session) || session.empty()) return std::nullopt;
    return session;
  }

  double uptime() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }
};

}  // namespace

CounterPlatform& CounterPlatform::system() {
  static LinuxCounters platform;
  return platform;
}

const InterfacePrefixes& InterfacePrefixes::platform() {
  static const InterfacePrefixes prefixes{{"en", "eth", "wl"}, {"ww", "rmnet"}};
  return prefixes;
}
