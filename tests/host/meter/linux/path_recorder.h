#pragma once

#include <mutex>
#include <vector>

#include "host/meter/path_monitor.h"
#include "host/meter/serial_queue.h"

// Keeps every path a monitor reports, and whether each came on the path queue.
class PathRecorder {
 public:
  explicit PathRecorder(SerialQueue& queue) : queue(queue) {}

  PathMonitor::Handler handler() {
    return [this](const NetworkPath& path) {
      std::lock_guard guard(lock);
      reports.push_back(path);
      allOnQueue = allOnQueue && queue.isCurrent();
    };
  }
  std::vector<NetworkPath> all() const {
    std::lock_guard guard(lock);
    return reports;
  }
  bool last(const NetworkPath& path) const {
    std::lock_guard guard(lock);
    return !reports.empty() && reports.back() == path;
  }
  bool onQueue() const {
    std::lock_guard guard(lock);
    return allOnQueue;
  }

 private:
  SerialQueue& queue;
  mutable std::mutex lock;
  std::vector<NetworkPath> reports;
  bool allOnQueue = true;
};

inline NetworkPath pathOver(const QString& name, bool wifi, bool ethernet, bool cellular, bool expensive = false) {
  return {true, expensive, wifi, ethernet, cellular, name};
}

// Each report differs from the one before it: a monitor reports changes only.
inline bool eachReportIsAChange(const std::vector<NetworkPath>& reports) {
  for (size_t i = 1; i < reports.size(); ++i)
    if (reports[i] == reports[i - 1]) return false;
  return true;
}
