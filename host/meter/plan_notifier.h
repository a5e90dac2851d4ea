#pragma once

#include <functional>
#include <memory>

#include <QString>

// Shows the data plan's warnings as desktop notifications. Clicking one opens the Data Usage page.
class PlanNotifier {
 public:
  struct Hooks {
    std::function<void()> open;                                                 // the notification was clicked
    std::function<void(const QString& summary, const QString& body)> fallback;  // no notification service
    std::function<void(const QString& line)> log;
  };

  virtual ~PlanNotifier() = default;
  // Main thread. Without a service that answers, the fallback shows the text and one line is logged.
  virtual void notify(const QString& summary, const QString& body) = 0;
};

// The desktop's notification service on the session bus.
std::unique_ptr<PlanNotifier> makePlanNotifier(PlanNotifier::Hooks hooks);
