// The counters on macOS: the routing sysctl for the interface list, the link MIB for one
// interface's 64-bit statistics, and the kernel's boot records. The records are parsed by
// mac_buffers.cpp, which is built and tested everywhere.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/sysctl.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "host/metering/interface_addresses.h"
#include "host/metering/mac_buffers.h"
#include "host/metering/traffic_counters.h"

namespace {

// MIB names of the calls below, as the kernel numbers them.
constexpr int ctlNet = 4, pfRoute = 17, netRtIflist2 = 6;
constexpr int pfLink = 18, netlinkGeneric = 0, ifmibIfdata = 2, ifdataGeneral = 1;
constexpr int ctlKern = 1, kernBoottime = 21;
constexpr std::size_t ifmibdataSize = 180;

class MacCounters final : public CounterPlatform {
 public:
  std::optional<std::vector<ListedLink>> interfaceList() override {
    int mib[] = {ctlNet, pfRoute, 0, 0, netRtIflist2, 0};
    std::size_t size = 0;
    if (::sysctl(mib, 6, nullptr, &size, nullptr, 0) != 0 || size < 1) return std::nullopt;
    std::vector<std::uint8_t> buffer(size, 0);
    if (::sysctl(mib, 6, buffer.data(), &size, nullptr, 0) != 0) return std::nullopt;
    return parseInterfaceList2({buffer.data(), std::min(size, buffer.size())});
  }

  std::optional<LinkStats> linkStats(std::uint32_t index) override {
    int mib[] = {ctlNet, pfLink, netlinkGeneric, ifmibIfdata, static_cast<int>(index), ifdataGeneral};
    std::array<std::uint8_t, ifmibdataSize> buffer{};
    std::size_t size = buffer.size();
    if (::sysctl(mib, 6, buffer.data(), &size, nullptr, 0) != 0) return std::nullopt;
    return parseIfmibdata(buffer);
  }

  std::optional<std::vector<InterfaceAddress>> interfaceAddresses() override { return readInterfaceAddresses(); }

  std::int64_t bootTime() override {
    int mib[] = {ctlKern, kernBoottime};
    timeval boot{};
    std::size_t size = sizeof boot;
    if (::sysctl(mib, 2, &boot, &size, nullptr, 0) != 0) return 0;
    return boot.tv_sec;
  }

  std::optional<std::string> bootSession() override {
    std::size_t size = 0;
    if (::sysctlbyname("kern.bootsessionuuid", nullptr, &size, nullptr, 0) != 0 || size <= 1) return std::nullopt;
    std::vector<char> buffer(size, 0);
    if (::sysctlbyname("kern.bootsessionuuid", buffer.data(), &size, nullptr, 0) != 0) return std::nullopt;
    std::string session(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
    if (session.empty()) return std::nullopt;
    return session;
  }

  double uptime() override {
    // The same clock as the process information's system uptime: it stops while the machine sleeps.
    return static_cast<double>(::clock_gettime_nsec_np(CLOCK_UPTIME_RAW)) / 1e9;
  }
};

}  // namespace

CounterPlatform& CounterPlatform::system() {
  static MacCounters platform;
  return platform;
}

const InterfacePrefixes& InterfacePrefixes::platform() {
  static const InterfacePrefixes prefixes{{"en"}, {"pdp_ip"}};
  return prefixes;
}
