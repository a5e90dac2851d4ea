#pragma once

#include <chrono>
#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

// The per-frame callback source of one continuous animation. While it runs it calls its callback with
// the time since start(), about 30 times a second: every paced ticker waits on one shared timer of at
// least 28 ms that ends on a display frame (FramePacing), so all of them advance together. A ticker
// whose widget is not visible, or lies inside a subtree muted with FramePacing::setSubtreeMuted, gets
// no ticks and leaves the shared timer at once.
class PacedTicker : public QObject {
  Q_OBJECT

 public:
  using Callback = std::function<void(std::chrono::milliseconds elapsed)>;

  // `widget` owns the ticker and decides whether it is muted.
  PacedTicker(QWidget* widget, Callback onTick);
  ~PacedTicker() override;

  // Starts counting from zero and ticking; a running ticker starts over.
  void start();
  void stop();
  bool isActive() const { return active; }
  bool isMuted() const;
  // True while the ticker sits in the pacing set, waiting for the shared timer.
  bool waiting = false;

  std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(clock.elapsed()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class FramePacing;
  bool _shouldTick() const { return active && !isMuted(); }
  // Asks for the next tick: through the pacing set when pacing is on, else on the ticker's own timer.
  void _scheduleNext();
  void _frame();
  // Re-reads the muted state after a visibility or subtree change.
  void _recheck();

  QPointer<QWidget> widget;
  Callback onTick;
  bool active = false;
  QElapsedTimer clock;
  QTimer unpacedTimer;  // drives the ticker like an ordinary animation when pacing is off
};

// The process-wide pacing of continuous animations: the set of waiting tickers and one pending timer.
class FramePacing {
 public:
  static constexpr int kIntervalMs = 28;
  // The rate of an ordinary, unpaced animation.
  static constexpr int kUnpacedIntervalMs = 16;
  // The widget property that mutes the animations of a subtree.
  static constexpr const char* kMutedProperty = "tavelinAnimationsMuted";

  // False under the test harness (the environment variable TAVELIN_UNPACED set, or a test's switch),
  // where tickers behave like ordinary ones.
  static bool enabled();
  static void setEnabled(bool value);

  // Whether the user asks for less motion: animated elements then show their end state at once. Qt 6.4
  // exposes no such desktop setting, so it is off until the App or a test switches it on.
  static bool reducedMotion();
  static void setReducedMotion(bool value);

  // Switches the animations of `root` and everything below it off or on.
  static void setSubtreeMuted(QWidget* root, bool muted);
  static bool isSubtreeMuted(const QWidget* widget);

  // For tests: whether the shared timer is pending and how many tickers wait on it.
  static bool isTimerPending();
  static int waitingCount();

  static void _wait(PacedTicker* ticker);
  // How long the shared timer waits, from `nowMs` on a steady clock: at least the interval, and then
  // to the display's next frame (every `framePeriodMs`), where an ordinary animation would draw.
  static int _delayMs(double nowMs, double framePeriodMs);
  static void _forget(PacedTicker* ticker);
  // The shared timer's end: every waiting ticker leaves the set and ticks once.
  static void _fire();

 private:
  friend class PacedTicker;
  static void _register(PacedTicker* ticker);
  static void _unregister(PacedTicker* ticker);
};
