#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include "app/features/speedtest/poll_dispatcher.h"

using namespace std::chrono_literals;

namespace {

// What the worker's loop saw while one of its sockets stayed readable the whole time, as the
// transfer sockets do on a fast link.
struct BusyLoop {
  int socketWakes = 0;
  int ticks = 0;
  qint64 coarseFiredAt = -1;   // ms after the loop started; the timer asked for 300
  qint64 preciseFiredAt = -1;  // asked for 250
};

class BusyLoopThread : public QThread {
 public:
  BusyLoop seen;

 protected:
  void run() override {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "x", 1), 1);  // never read: the notifier stays ready
    QSocketNotifier readable(pair[0], QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, [this] { ++seen.socketWakes; });
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [this] { ++seen.ticks; });
    ticker.start(20ms);
    QTimer::singleShot(300ms, Qt::CoarseTimer, [&] { seen.coarseFiredAt = clock.elapsed(); });
    QTimer::singleShot(250ms, Qt::PreciseTimer, [&] { seen.preciseFiredAt = clock.elapsed(); });
    QTimer::singleShot(400ms, [this] { quit(); });
    exec();
    close(pair[0]);
    close(pair[1]);
  }
};

}  // namespace

TEST(PollDispatcher, TimersFireOnTimeWhileASocketIsAlwaysReady) {
  BusyLoopThread thread;
  thread.setEventDispatcher(new PollDispatcher);
  thread.start();
  ASSERT_TRUE(thread.wait(10000)) << "the loop never ended: its quit timer did not fire";
  const BusyLoop& seen = thread.seen;
  EXPECT_GT(seen.socketWakes, 100);
  // 400 ms of 20 ms ticks; a loop that lets timers fire only when idle would tick once.
  EXPECT_GE(seen.ticks, 10);
  EXPECT_GE(seen.preciseFiredAt, 250);
  EXPECT_GE(seen.coarseFiredAt, 300) << "a coarse timer must not end a phase early";
}
