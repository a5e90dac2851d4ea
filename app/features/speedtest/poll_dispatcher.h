#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <vector>

#include <QAbstractEventDispatcher>

// The event dispatcher of the transfer worker thread: one poll() over the sockets and a wake-up
// descriptor per round, after which every ready socket notifier and every due timer fires.
//
// Qt's default (GLib) dispatcher lets timers fire again only once the loop has gone idle; a worker
// whose six sockets are always ready is never idle, so its progress ticks, its phase end and
// libcurl's own timeouts (which start each new request) stall for seconds while the CPU is busy. Here a
// timer fires in the first round at or after its due time, never before it, whatever its type.
class PollDispatcher : public QAbstractEventDispatcher {
 public:
  PollDispatcher();
  ~PollDispatcher() override;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;
  void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;
  void wakeUp() override;
  void interrupt() override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    qint64 interval;  // ms
    Qt::TimerType type;
    QObject* object;
    Clock::time_point due;
  };

  int _pollTimeout(QEventLoop::ProcessEventsFlags flags) const;
  bool _activateSockets(const std::vector<struct pollfd>& ready);
  bool _activateTimers();

  int wakeFd;
  std::atomic<bool> interrupted{false};
  std::vector<QSocketNotifier*> notifiers;
  std::map<int, Timer> timers;
};
