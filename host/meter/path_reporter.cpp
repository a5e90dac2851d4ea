/*
 * A refresh queues one reading, whose task keeps the reporter alive until it has run, and the
 * outcome is compared with the last path before the handler hears of it.
 */
#include "host/meter/path_reporter.h"

#include "host/meter/serial_queue.h"

std::shared_ptr<PathReporter> PathReporter::create(Reader read) {
  return std::shared_ptr<PathReporter>(new PathReporter(std::move(read)));
}

void PathReporter::start(PathMonitor::Handler handler, SerialQueue& queue) {
  this->handler = std::move(handler);
  this->queue = &queue;
  refresh();
}

void PathReporter::refresh() {
  if (!queue || queued.exchange(true)) return;
  queue->async([self = shared_from_this()] {
    // Cleared before reading, so that a change during the reading queues another one.
    self->queued = false;
    self->_report(self->read());
  });
}

NetworkPath PathReporter::current() const {
  std::lock_guard guard(lock);
  return latest;
}

void PathReporter::_report(const NetworkPath& path) {
  {
    std::lock_guard guard(lock);
    if (reported && path == latest) return;
    reported = true;
    latest = path;
  }
  // Called with the lock released, so the handler can call current() without deadlocking.
  if (handler) handler(path);
}
