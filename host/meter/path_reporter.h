#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "host/meter/path_monitor.h"

// What every path monitor shares: told that something may have changed, it reads the path again on the
// path queue and passes it to the handler when it is the first path or differs from the last one. A
// burst of change events while a reading is still queued costs one reading.
class PathReporter : public std::enable_shared_from_this<PathReporter> {
 public:
  using Reader = std::function<NetworkPath()>;

  // `read` runs on the path queue only, one call at a time.
  static std::shared_ptr<PathReporter> create(Reader read);

  void start(PathMonitor::Handler handler, SerialQueue& queue);
  // Any thread, after `start`.
  void refresh();
  NetworkPath current() const;

 private:
  explicit PathReporter(Reader read) : read(std::move(read)) {}
  void _report(const NetworkPath& path);

  Reader read;
  PathMonitor::Handler handler;
  SerialQueue* queue = nullptr;
  std::atomic<bool> queued{false};
  mutable std::mutex lock;
  NetworkPath latest;
  bool reported = false;
};
