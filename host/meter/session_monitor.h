#pragma once

#include <functional>
#include <memory>

#include <QString>

// Tells the meter when the displays sleep or wake and when the user's session stops or starts being
// the active one, so that it slows down while nobody can see it.
class SessionMonitor {
 public:
  struct Handlers {
    std::function<void(bool asleep)> displaysAsleep;
    std::function<void(bool inactive)> sessionInactive;
  };

  virtual ~SessionMonitor() = default;
  // Main thread. The handlers run on the main thread, once per change.
  virtual void start(Handlers handlers) = 0;
};

// The screen saver on the session bus for the displays, logind on the system bus for the session. A
// service that is not there is left out, with one line to `log`.
std::unique_ptr<SessionMonitor> makeSessionMonitor(std::function<void(const QString&)> log);
