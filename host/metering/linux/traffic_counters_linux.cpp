// The counters on Linux: rtnetlink stands in for the interface-list and per-interface sysctl
// reads, /proc for the boot's identity.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "host/metering/interface_addresses.h"
#include "host/metering/netlink_links.h"
#include "host/metering/traffic_counters.h"

namespace {

// An rtnetlink socket that asks for links and gathers the answers.
class RouteSocket {
 public:
  RouteSocket() : fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    // The meter's tick reads on the main thread: a kernel that never answers must not hang it.
    const timeval limit{1, 0};
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RouteSocket() {
    if (fd >= 0) ::close(fd);
  }
  RouteSocket(const RouteSocket&) = delete;
  RouteSocket& operator=(const RouteSocket&) = delete;

  // Sends one RTM_GETLINK and gathers its answer; none when any step fails.
  std::optional<std::vector<NetlinkLink>> getLinks(bool dump, std::uint32_t index) {
    if (fd < 0) return std::nullopt;
    const auto request = netlinkLinkRequest(dump, index, ++sequence);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
      return std::nullopt;
    std::vector<NetlinkLink> links;
    while (true) {
      // MSG_TRUNC gives the datagram's whole length, so a cut answer shows as too long.
      const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
      if (got <= 0 || static_cast<std::size_t>(got) > buffer.size()) return std::nullopt;
      auto answer = parseNetlinkLinks({buffer.data(), static_cast<std::size_t>(got)});
      if (answer.error != 0) return std::nullopt;
      links.insert(links.end(), std::make_move_iterator(answer.links.begin()),
                   std::make_move_iterator(answer.links.end()));
      // A single interface is answered with one message and no NLMSG_DONE.
      if (answer.done || !dump) return links;
    }
  }

 private:
  int fd;
  std::uint32_t sequence = 0;
  // Large enough for any datagram the kernel sends a dump in.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(65536);
};

// Asks on the calling thread's socket. Opening a socket costs more than the question, so each
// thread keeps one; a socket answers for the network namespace its thread was in when it opened
// it. A failed conversation closes it, so no stale answer is ever read.
std::optional<std::vector<NetlinkLink>> getLinks(bool dump, std::uint32_t index) {
  thread_local std::unique_ptr<RouteSocket> socket;
  if (!socket) socket = std::make_unique<RouteSocket>();
  auto links = socket->getLinks(dump, index);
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
