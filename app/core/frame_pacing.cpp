/*
 * Drives animation callbacks from one shared timer, so that waiting tickers tick together. start
 * leads to _scheduleNext, which puts the ticker in the waiting set through _wait; when the timer
 * runs out, _fire empties the set and calls _frame, which runs the callback and schedules again.
 * With pacing off, each ticker uses its own unpacedTimer instead. Hidden or muted tickers leave
 * the set, and a Show event or an unmuted subtree brings them back through _scheduleNext.
 * PacingState holds what they share.
 */
#include "app/core/frame_pacing.h"

#include <cmath>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QScreen>

namespace {

struct PacingState {
  QSet<PacedTicker*> waiting;  // _waiting: tickers that wait for the shared timer
  QSet<PacedTicker*> all;      // every live ticker, so that a muted subtree can be re-read
  QPointer<QTimer> timer;      // the one pending timer, or a stopped one
  // The roots of the subtrees muted now, each with its watch for the root's end.
  QHash<const QWidget*, QMetaObject::Connection> mutedRoots;
  // Pacing is on unless the variable is set to a non-empty value.
  bool enabled = qEnvironmentVariableIsEmpty("TAVELIN_UNPACED");
  bool reducedMotion = false;
};

PacingState& state() {
  static PacingState s;
  return s;
}

QTimer* pacingTimer() {
  PacingState& s = state();
  // The application owns the timer, so the pointer turns null when the application goes, and the
  // next call makes a new timer.
  if (s.timer.isNull()) {
    s.timer = new QTimer(qApp);
    s.timer->setSingleShot(true);
    s.timer->setTimerType(Qt::PreciseTimer);  // never earlier than the interval
    QObject::connect(s.timer, &QTimer::timeout, [] { FramePacing::_fire(); });
  }
  return s.timer;
}

}  // namespace

// ---- PacedTicker

PacedTicker::PacedTicker(QWidget* widget, Callback onTick)
    : QObject(widget), widget(widget), onTick(std::move(onTick)) {
  unpacedTimer.setInterval(FramePacing::kUnpacedIntervalMs);
  unpacedTimer.setSingleShot(true);
  connect(&unpacedTimer, &QTimer::timeout, this, &PacedTicker::_frame);
  widget->installEventFilter(this);
  FramePacing::_register(this);
}

PacedTicker::~PacedTicker() {
  FramePacing::_forget(this);
  FramePacing::_unregister(this);
}

void PacedTicker::start() {
  active = true;
  clock.start();
  _scheduleNext();
}

void PacedTicker::stop() {
  active = false;
  unpacedTimer.stop();
  FramePacing::_forget(this);
}

bool PacedTicker::isMuted() const {
  return widget.isNull() || !widget->isVisible() || FramePacing::isSubtreeMuted(widget);
}

bool PacedTicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) _recheck();
  // False lets the widget still receive the event.
  return false;
}

// May be called at any moment: it either takes the ticker off both timers or makes sure it waits
// on one, without queuing it twice.
void PacedTicker::_scheduleNext() {
  if (!_shouldTick()) {
    unpacedTimer.stop();
    FramePacing::_forget(this);
  } else if (FramePacing::enabled()) {
    if (!waiting) FramePacing::_wait(this);
  } else if (!unpacedTimer.isActive()) {
    unpacedTimer.start();
  }
}

void PacedTicker::_frame() {
  // Asked again, since the ticker may have been stopped or muted after it was scheduled, even by
  // another callback of the same frame.
  if (!_shouldTick()) return;
  // The ticker must outlive its own callback, because it is scheduled again right after.
  onTick(elapsed());
  _scheduleNext();
}

void PacedTicker::_recheck() {
  // A queued recheck: Qt sends Hide before the widget's visibility flag changes.
  QMetaObject::invokeMethod(
      this, [this] { _scheduleNext(); }, Qt::QueuedConnection);
}

// ---- FramePacing

bool FramePacing::enabled() { return state().enabled; }
// Moves no ticker by itself; each changes over at its next _scheduleNext.
void FramePacing::setEnabled(bool value) { state().enabled = value; }

bool FramePacing::reducedMotion() { return state().reducedMotion; }

void FramePacing::setReducedMotion(bool value) { state().reducedMotion = value; }

void FramePacing::setSubtreeMuted(QWidget* root, bool muted) {
  // Returning when nothing changes keeps a root from being connected twice. The destroyed watch
  // removes the address, so a later widget at the same address does not count as muted.
  if (root->property(kMutedProperty).toBool() == muted) return;
  QHash<const QWidget*, QMetaObject::Connection>& roots = state().mutedRoots;
  if (muted)
    roots.insert(root, QObject::connect(root, &QObject::destroyed, [root] { state().mutedRoots.remove(root); }));
  else
    QObject::disconnect(roots.take(root));
  root->setProperty(kMutedProperty, muted);
  // Runs after mutedRoots has changed, because isSubtreeMuted reads that table.
  for (PacedTicker* ticker : std::as_const(state().all)) {
    if (root == ticker->widget || root->isAncestorOf(ticker->widget)) ticker->_scheduleNext();
  }
}

bool FramePacing::isSubtreeMuted(const QWidget* widget) {
  // Asked by every ticker on every frame: pointer look-ups, not property reads.
  const QHash<const QWidget*, QMetaObject::Connection>& muted = state().mutedRoots;
  if (muted.isEmpty()) return false;
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (muted.contains(w)) return true;
  }
  return false;
}

bool FramePacing::isTimerPending() {
  const PacingState& s = state();
  return !s.timer.isNull() && s.timer->isActive();
}

int FramePacing::waitingCount() { return int(state().waiting.size()); }

void FramePacing::_wait(PacedTicker* ticker) {
  PacingState& s = state();
  ticker->waiting = true;
  s.waiting.insert(ticker);
  QTimer* timer = pacingTimer();
  // A pending timer is left alone, so a ticker that joins late shares the coming frame.
  if (timer->isActive()) return;
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double refreshRate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
  timer->start(_delayMs(double(clock.nsecsElapsed()) / 1e6, 1000.0 / refreshRate));
}

int FramePacing::_delayMs(double nowMs, double framePeriodMs) {
  // Rounds the earliest allowed time up to a multiple of the frame period. If kIntervalMs were 30,
  // a call at 105 ms with a 20 ms period gives 135 / 20 = 6.75, rounded up to 7, so the frame is
  // due at 140 and the delay is 35.
  const double due = std::ceil((nowMs + kIntervalMs) / framePeriodMs) * framePeriodMs;
  return int(std::ceil(due - nowMs));
}

void FramePacing::_forget(PacedTicker* ticker) {
  PacingState& s = state();
  ticker->waiting = false;
  s.waiting.remove(ticker);
  // With nobody waiting the timer stops, so an idle window causes no wake-ups.
  if (s.waiting.isEmpty() && !s.timer.isNull()) s.timer->stop();
}

void FramePacing::_fire() {
  PacingState& s = state();
  // The set is emptied and the flags cleared before the first callback runs. A ticker can then
  // queue for the next frame from inside this one, and no flag is written to a ticker that a
  // callback has deleted.
  const QSet<PacedTicker*> due = std::exchange(s.waiting, {});
  for (PacedTicker* ticker : due) ticker->waiting = false;
  for (PacedTicker* ticker : due) {
    // A callback may delete other tickers of this frame; only those still alive tick.
    if (s.all.contains(ticker)) ticker->_frame();
  }
}

void FramePacing::_register(PacedTicker* ticker) { state().all.insert(ticker); }
// Once out of this set, a ticker is skipped by a frame already under way.
void FramePacing::_unregister(PacedTicker* ticker) { state().all.remove(ticker); }
