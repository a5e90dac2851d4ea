/*
 * Drives animation tickers on real widgets and checks when they tick and when the timer they share
 * is pending. Started tickers wait in one set served by that timer; muting or hiding takes them
 * out, and with pacing off they tick without it. Tests run the event loop until a ticker's counter
 * reaches some number, then compare the counters.
 */
#include "app/core/frame_pacing.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/event_loop.h"

namespace {

// A shown window holding one widget per ticker; each ticker counts its ticks.
class FramePacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switch is shared by the whole process, so it is set before and after each test; one test
    // turns it off.
    FramePacing::setEnabled(true);
    window.resize(200, 200);
    window.show();
  }
  void TearDown() override { FramePacing::setEnabled(true); }

  PacedTicker* addTicker(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->show();
    // The callback keeps an index, not a pointer to the element, because later push_back calls may
    // move the vector's storage.
    const size_t index = ticks.size();
    ticks.push_back(0);
    return new PacedTicker(widget, [this, index](std::chrono::milliseconds) { ++ticks[index]; });
  }

  QWidget window;
  std::vector<int> ticks;
};

TEST_F(FramePacingTest, ManyTickersShareOneTimerAndTickTogether) {
  std::vector<PacedTicker*> tickers;
  for (int i = 0; i < 3; ++i) tickers.push_back(addTicker(&window));
  for (PacedTicker* t : tickers) t->start();

  EXPECT_TRUE(FramePacing::isTimerPending());
  EXPECT_EQ(FramePacing::waitingCount(), 3);
  ASSERT_TRUE(runUntil([&] { return ticks[0] >= 5; }));
  // All three advance on the same frames of the one timer.
  EXPECT_EQ(ticks[1], ticks[0]);
  EXPECT_EQ(ticks[2], ticks[0]);
  EXPECT_EQ(FramePacing::waitingCount(), 3);

  // Stopping all but the last keeps the timer; stopping the last cancels it.
  tickers[0]->stop();
  tickers[1]->stop();
  EXPECT_TRUE(FramePacing::isTimerPending());
  tickers[2]->stop();
  EXPECT_FALSE(FramePacing::isTimerPending());
  EXPECT_EQ(FramePacing::waitingCount(), 0);
}

TEST_F(FramePacingTest, PacedTicksComeAtMostEvery28Ms) {
  std::vector<std::chrono::milliseconds> times;
  auto* timed = new PacedTicker(&window, [&](std::chrono::milliseconds elapsed) { times.push_back(elapsed); });
  timed->start();
  ASSERT_TRUE(runUntil([&] { return times.size() >= 6; }));
  // Times are whole milliseconds, so one is allowed for rounding.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE((times[i] - times[i - 1]).count(), FramePacing::kIntervalMs - 1);
  timed->stop();
}

TEST(FramePacingDelay, TheSharedTimerWaitsTheIntervalThenForTheDisplaysNextFrame) {
  // The delay is the 28 ms interval, extended to the display's next frame and rounded up. At 10 ms
  // with 16.67 ms frames, the interval ends at 38, the next frame is at 50, and the delay is 40.
  // At 2 ms with 10 ms frames it ends at 30, exactly on a frame, so 28 is enough.
  struct Case {
    double now, period;
    int delay;
  };
  // On a 60 Hz display (16.67 ms frames) a paced animation draws every other frame.
  const Case cases[] = {{0, 1000.0 / 60, 34}, {10, 1000.0 / 60, 40}, {2, 10, 28}, {100, 1000.0 / 120, 34}, {0, 1, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now << " ms, frames of " << c.period << " ms");
    EXPECT_EQ(FramePacing::_delayMs(c.now, c.period), c.delay);
  }
}

TEST_F(FramePacingTest, MutedSubtreeAndHiddenWidgetGetNoTicks) {
  auto* screen = new QWidget(&window);
  screen->show();
  PacedTicker* muted = addTicker(screen);
  PacedTicker* hidden = addTicker(&window);
  PacedTicker* running = addTicker(&window);
  for (PacedTicker* t : {muted, hidden, running}) t->start();

  FramePacing::setSubtreeMuted(screen, true);
  EXPECT_TRUE(muted->isMuted());
  // A muted ticker leaves the waiting set at once.
  EXPECT_FALSE(muted->waiting);
  static_cast<QWidget*>(hidden->parent())->hide();
  // The hidden ticker is checked after events have run, whereas the muted one above is checked at
  // once.
  drainEvents(10);
  EXPECT_TRUE(hidden->isMuted());
  EXPECT_FALSE(hidden->waiting);

  const int mutedBefore = ticks[0];
  const int hiddenBefore = ticks[1];
  // The running ticker serves as the clock: its five ticks prove that frames passed in which the
  // other two could have ticked.
  ASSERT_TRUE(runUntil([&] { return ticks[2] >= 5; }));
  EXPECT_EQ(ticks[0], mutedBefore);
  EXPECT_EQ(ticks[1], hiddenBefore);

  // Unmuting and showing again resumes both.
  FramePacing::setSubtreeMuted(screen, false);
  static_cast<QWidget*>(hidden->parent())->show();
  // Asking for more than two further ticks shows that ticking goes on, and is not a single late
  // tick.
  EXPECT_TRUE(runUntil([&] { return ticks[0] > mutedBefore + 2 && ticks[1] > hiddenBefore + 2; }));

  // A muted window leaves nothing waiting, so the timer stops.
  FramePacing::setSubtreeMuted(&window, true);
  EXPECT_FALSE(FramePacing::isTimerPending());
  FramePacing::setSubtreeMuted(&window, false);
}

TEST_F(FramePacingTest, UnpacedTickersUseNoSharedTimer) {
  FramePacing::setEnabled(false);
  PacedTicker* a = addTicker(&window);
  PacedTicker* b = addTicker(&window);
  a->start();
  b->start();
  EXPECT_FALSE(FramePacing::isTimerPending());
  EXPECT_EQ(FramePacing::waitingCount(), 0);
  // They still tick, just not from the shared timer.
  EXPECT_TRUE(runUntil([&] { return ticks[0] >= 3 && ticks[1] >= 3; }));
  EXPECT_FALSE(a->waiting);
  a->stop();
  b->stop();
}

TEST_F(FramePacingTest, DeletingATickerMidFrameIsSafe) {
  auto* owner = new QWidget(&window);
  owner->show();
  PacedTicker* victim = addTicker(owner);
  bool deleted = false;
  auto* killer = new PacedTicker(&window, [&](std::chrono::milliseconds) {
    // The flag keeps later ticks from deleting the victim a second time.
    if (!deleted) delete victim;
    deleted = true;
  });
  killer->start();
  victim->start();
  ASSERT_TRUE(runUntil([&] { return deleted; }));
  // Lets more frames run after the deletion, so that a pointer left in the waiting set would be
  // used.
  drainEvents(100);
  killer->stop();
  EXPECT_EQ(FramePacing::waitingCount(), 0);
}

}  // namespace
