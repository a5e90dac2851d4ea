#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One interface's cumulative byte counters.
struct IfaceBytes {
  std::uint64_t rx = 0;
  std::uint64_t tx = 0;

  bool operator==(const IfaceBytes&) const = default;
};

// One reading of every counted interface.
struct Counters {
  std::map<std::string, IfaceBytes> ifaces;
  // True when every value came from the per-interface 64-bit read; false when at least one came
  // from the interface list, whose counters may be only 32 bits wide.
  bool wide = false;
  // Wi‑Fi/Ethernet interfaces that exist but have no routable address.
  std::set<std::string> localOnly;

  bool operator==(const Counters&) const = default;

  // Bytes moved between `since` (the older reading) and this one, `seconds` apart.
  IfaceBytes moved(const Counters& since, double seconds) const;
  // The sum of one field over the mobile (`mobile` true) or the Wi‑Fi/Ethernet interfaces.
  std::uint64_t total(bool mobile, std::uint64_t IfaceBytes::*field) const;
  // Whether `name` of this reading counts against `older`: a link that has become local-only
  // still counts the step in which it lost its routable address, and never again after that.
  bool counts(const std::string& name, const Counters& older) const;
};

// The identity of one boot of the machine.
struct BootId {
  std::optional<std::string> session;
  std::int64_t time = 0;

  bool operator==(const BootId&) const = default;
};

// What the kernel reads give, before any of this system's rules are applied.
struct ListedLink {  // one entry of the full interface list, with the list's own counters
  std::string name;
  std::uint32_t index = 0;
  IfaceBytes bytes;
};
struct LinkStats {  // one interface's 64-bit statistics, with the name the kernel gives for the index
  std::string name;
  IfaceBytes bytes;
};
enum class AddressFamily { ipv4, ipv6, other };
struct InterfaceAddress {  // one present address of an interface
  std::string name;
  AddressFamily family = AddressFamily::other;
  std::vector<std::uint8_t> bytes;  // 4 for ipv4, 16 for ipv6, empty otherwise
};

// The operating system's side of the counters; each platform provides one in traffic_counters_<platform>.cpp.
class CounterPlatform {
 public:
  virtual ~CounterPlatform() = default;
  // The whole interface list; none when the kernel call fails.
  virtual std::optional<std::vector<ListedLink>> interfaceList() = 0;
  // The statistics of one interface index; none when the call fails.
  virtual std::optional<LinkStats> linkStats(std::uint32_t index) = 0;
  // Every address of every interface; none when the call fails.
  virtual std::optional<std::vector<InterfaceAddress>> interfaceAddresses() = 0;
  virtual std::int64_t bootTime() = 0;
  virtual std::optional<std::string> bootSession() = 0;
  // Monotonic seconds since boot.
  virtual double uptime() = 0;

  // The platform of the machine the program runs on.
  static CounterPlatform& system();
};

// Which interface names count, and on which side. Each platform has its own table of prefixes.
struct InterfacePrefixes {
  std::vector<std::string> wifiEthernet;
  std::vector<std::string> mobile;

  static const InterfacePrefixes& platform();
  bool isMobile(const std::string& name) const;
  bool isWifiEthernet(const std::string& name) const;
  bool isCounted(const std::string& name) const { return isMobile(name) || isWifiEthernet(name); }
};

// Reads the kernel's per-interface byte counters. Every operation is static; the interface list
// that the fast path reads is shared by the whole process and guarded by `linksLock`.
class TrafficCounters {
 public:
  // One reading; `now` is the system uptime in seconds. Safe to call from any thread.
  static Counters readMac(double now);
  static std::int64_t bootTime();
  static std::optional<std::string> bootSession();
  // The system uptime in seconds, the clock `readMac` expects.
  static double uptime();

  // The step of one counter between two readings, coping with 32-bit wraps and restarts.
  static std::uint64_t counterStep(std::uint64_t older, std::uint64_t newer, bool wide, double seconds);
  // The local-only links among `addresses`: addressed Wi‑Fi/Ethernet links with no routable address.
  static std::set<std::string> localOnlyLinks(const std::vector<InterfaceAddress>& addresses);

  // Replaces the operating system's side (nullptr restores the system's) and forgets the cached
  // interface list. For tests that feed built readings.
  static void usePlatform(CounterPlatform* platform);

 private:
  struct Link {
    std::string name;
    std::uint32_t index = 0;
  };

  static CounterPlatform& _platform();
  static std::pair<Counters, std::vector<Link>> readInterfaceList();
  static std::optional<IfaceBytes> wideBytes(std::uint32_t index, const std::string& expecting);
  static Counters relist(double now);

  static std::mutex linksLock;
  static std::vector<Link> links;
  static double listedAt;
  static std::set<std::string> localLinks;
};
