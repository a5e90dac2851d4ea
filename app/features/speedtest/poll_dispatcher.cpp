/*
 * Runs an event loop on a single poll() call. A round delivers posted events, gathers the
 * descriptors of the registered notifiers, sleeps until one is ready, a timer is due or the
 * eventfd is written, then serves sockets before timers. Handlers may add or remove notifiers and
 * timers while a round is under way, so both activation steps work from a snapshot and look each
 * entry up again before using it.
 */
#include "app/features/speedtest/poll_dispatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace {

short pollEvents(QSocketNotifier::Type type) {
  switch (type) {
    case QSocketNotifier::Read:
      return POLLIN;
    case QSocketNotifier::Write:
      return POLLOUT;
    case QSocketNotifier::Exception:
      return POLLPRI;
  }
  return 0;
}

// Whether `revents` wakes a notifier of `type`; errors and hang-ups wake readers and writers, whose
// next call then reports them.
bool wakes(QSocketNotifier::Type type, short revents) {
  constexpr short broken = POLLERR | POLLHUP | POLLNVAL;
  return (revents & pollEvents(type)) || (type != QSocketNotifier::Exception && (revents & broken));
}

}  // namespace

// Non-blocking, so reading the counter can't stall the loop.
PollDispatcher::PollDispatcher() : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PollDispatcher::~PollDispatcher() { close(wakeFd); }

bool PollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  // Cleared before posted events run, so an interrupt() from one of their handlers is still seen
  // below and makes poll() return at once. One that comes later writes to the eventfd, which ends
  // the wait.
  interrupted = false;
  emit awake();
  QCoreApplication::sendPostedEvents();

  // The wake-up descriptor has to stay first: the check after poll() reads it through
  // `fds.front()`.
  std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
  if (!(flags & QEventLoop::ExcludeSocketNotifiers)) {
    for (auto* notifier : notifiers) {
      const int fd = static_cast<int>(notifier->socket());
      // Notifiers on the same socket share one entry with their events combined, so a reader and a
      // writer on one descriptor give POLLIN | POLLOUT.
      auto it = std::find_if(fds.begin(), fds.end(), [fd](const pollfd& p) { return p.fd == fd; });
      if (it == fds.end()) it = fds.insert(fds.end(), pollfd{fd, 0, 0});
      it->events |= pollEvents(notifier->type());
    }
  }
  const int timeout = interrupted ? 0 : _pollTimeout(flags);
  if (timeout != 0) emit aboutToBlock();
  const int count = poll(fds.data(), fds.size(), timeout);
  emit awake();
  if (count > 0 && (fds.front().revents & POLLIN)) {
    eventfd_t drained;
    // Reading resets the counter, so several wakeUp() calls collapse into one; left unread, it
    // would make every later poll() return immediately.
    eventfd_read(wakeFd, &drained);
  }
  bool handled = count > 0 && _activateSockets(fds);
  // The call stands left of `||` so that timers run even when sockets were handled; the other way
  // round, busy sockets would starve them.
  if (!(flags & QEventLoop::X11ExcludeTimers)) handled = _activateTimers() || handled;
  return handled;
}

int PollDispatcher::_pollTimeout(QEventLoop::ProcessEventsFlags flags) const {
  if (!(flags & QEventLoop::WaitForMoreEvents)) return 0;
  // -1 lets poll() wait without limit, until a descriptor is ready.
  if (timers.empty() || (flags & QEventLoop::X11ExcludeTimers)) return -1;
  const auto next = std::min_element(timers.begin(), timers.end(),
                                     [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
  // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and spin through empty
  // rounds until the timer is due.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->second.due - Clock::now());
  return static_cast<int>(std::max<qint64>(wait.count(), 0));
}

// Notifiers may be unregistered by the ones woken before them, so each is looked up before it is woken.
bool PollDispatcher::_activateSockets(const std::vector<pollfd>& ready) {
  std::vector<std::pair<QSocketNotifier*, short>> woken;
  for (const auto& p : ready) {
    if (!p.revents || p.fd == wakeFd) continue;
    for (auto* notifier : notifiers) {
      if (notifier->socket() == p.fd && wakes(notifier->type(), p.revents)) woken.emplace_back(notifier, p.revents);
    }
  }
  for (const auto& [notifier, revents] : woken) {
    if (std::find(notifiers.begin(), notifiers.end(), notifier) == notifiers.end()) continue;
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(notifier, &event);
  }
  return !woken.empty();
}

// Each due timer fires once per round; one stopped or restarted by another's handler is skipped.
bool PollDispatcher::_activateTimers() {
  const auto now = Clock::now();
  std::vector<int> due;
  for (const auto& [id, timer] : timers) {
    if (timer.due <= now) due.push_back(id);
  }
  for (const int id : due) {
    const auto it = timers.find(id);
    if (it == timers.end() || it->second.due > now) continue;
    // Keeps its beat; after a stall it starts a new one instead of firing to catch up.
    auto& timer = it->second;
    const std::chrono::milliseconds interval(timer.interval);
    // With an interval of 100 ms and a due time of 1000, firing at 1030 sets 1100, while firing at
    // 1250 sets 1350. This is done before the event is sent, because the handler may unregister
    // the timer and leave `timer` dangling.
    timer.due = timer.due + interval > now ? timer.due + interval : now + interval;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(it->second.object, &event);
  }
  return !due.empty();
}

void PollDispatcher::registerSocketNotifier(QSocketNotifier* notifier) { notifiers.push_back(notifier); }

void PollDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) { std::erase(notifiers, notifier); }

void PollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) {
  timers[timerId] = Timer{interval, timerType, object, Clock::now() + std::chrono::milliseconds(interval)};
}

bool PollDispatcher::unregisterTimer(int timerId) { return timers.erase(timerId) > 0; }

bool PollDispatcher::unregisterTimers(QObject* object) {
  return std::erase_if(timers, [object](const auto& entry) { return entry.second.object == object; }) > 0;
}

QList<QAbstractEventDispatcher::TimerInfo> PollDispatcher::registeredTimers(QObject* object) const {
  QList<TimerInfo> found;
  for (const auto& [id, timer] : timers) {
    if (timer.object == object) found.append(TimerInfo(id, static_cast<int>(timer.interval), timer.type));
  }
  return found;
}

// Gives -1 for an unknown id and 0 for a timer that is overdue.
int PollDispatcher::remainingTime(int timerId) {
  const auto it = timers.find(timerId);
  if (it == timers.end()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->second.due - Clock::now());
  return static_cast<int>(std::max<qint64>(left.count(), 0));
}

// Touches nothing but the eventfd, so another thread can call it while this one sits in poll().
void PollDispatcher::wakeUp() { eventfd_write(wakeFd, 1); }

void PollDispatcher::interrupt() {
  interrupted = true;
  wakeUp();
}
