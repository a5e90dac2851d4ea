#pragma once

#include <functional>
#include <memory>

#include <QString>

class SerialQueue;

// The network the machine currently uses to reach the internet.
struct NetworkPath {
  bool satisfied = false;  // a usable route to the internet exists
  bool expensive = false;  // the system marks the network as metered
  bool usesWifi = false;
  bool usesEthernet = false;
  bool usesCellular = false;
  QString interfaceName;  // the primary interface, e.g. "wlan0"; empty when there is none

  bool operator==(const NetworkPath&) const = default;
};

// Watches the network path and reports it, first once at start and then on every change.
class PathMonitor {
 public:
  using Handler = std::function<void(const NetworkPath&)>;

  virtual ~PathMonitor() = default;
  // Starts watching; `handler` runs on `queue`, with the first path and with each change after it.
  virtual void start(Handler handler, SerialQueue& queue) = 0;
  // The latest path known; any thread.
  virtual NetworkPath currentPath() const = 0;
};

// NetworkManager over the system bus when it runs, otherwise rtnetlink route and link events with the
// device type from sysfs. `log` gets one line saying which, or why neither works.
std::unique_ptr<PathMonitor> makePathMonitor(std::function<void(const QString&)> log);
