/*
 * Runs a LiveController against a FakeHost and checks what it reports: whether it listens, the
 * current rates, peaks, histories, session bytes and today's usage. Canned replies are set first,
 * start() builds the controller and waits for its opening calls, and send() then pushes samples
 * through the host's live sink. Calls and events travel through the event loop, so the tests wait
 * with runUntil for an effect, and use drainEvents to let surplus ones show up. The host's
 * counters run on for a whole test, so expected values are totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QGuiApplication>
#include <QTimer>

#include "app/core/error_hooks.h"
#include "app/core/format.h"
#include "app/features/live/live_controller.h"
#include "tests/app/core/fake_host.h"
#include "tests/support/await_task.h"

using engine::Map;
using engine::Value;

namespace {

// The Wi-Fi figures stay at 10 and 20, so tests differ only in the day and the mobile bytes.
Value usage(const QString& day, std::int64_t mobileRx = 0, std::int64_t mobileTx = 0) {
  return Map{{"day", day}, {"wifiRx", 10}, {"wifiTx", 20}, {"mobileRx", mobileRx}, {"mobileTx", mobileTx}};
}

int count(const FakeHost& host, const std::string& method) {
  return int(std::count_if(host.calls.begin(), host.calls.end(),
                           [&](const engine::MethodCall& call) { return call.method == method; }));
}

}  // namespace

// A host that answers every call the controller makes, and a controller made over the real channels.
struct LiveControllerTest : ::testing::Test {
  FakeHost host;
  // Declared before live, so the controller is destroyed while this flag and the host still exist.
  ObservableFlag windowShown{true};
  std::unique_ptr<LiveController> live;
  int notifications = 0;

  void SetUp() override {
    host.reply("getToday", usage("2025-03-15", 0, 0));
    host.reply("isMeterRunning", true);
    host.reply("hasMobileData", false);
  }

  // An ASSERT in a helper only leaves the helper, so after a failed wait here the calling test
  // would carry on. The closing drain lets replies still on their way be handled.
  void start() {
    live = std::make_unique<LiveController>(windowShown);
    QObject::connect(live.get(), &LiveController::changed, [this] { ++notifications; });
    ASSERT_TRUE(runUntil([&] { return count(host, "isMeterRunning") == 1 && count(host, "hasMobileData") == 1; }));
    drainEvents();
  }

  // rx and tx must not add up to zero: the wait ends only when sessionBytes changes, so a sample
  // of 0 and 0 would run into the time limit and fail.
  void send(double rx, double tx, const char* net = "wifi") {
    ASSERT_TRUE(runUntil([&] { return host.liveSink.has_value(); }));
    const double before = live->sessionBytes();
    host.sendLive(rx, tx, net);
    ASSERT_TRUE(runUntil([&] { return live->sessionBytes() != before; }));
  }

  // Counts the timers that exist under the controller, running or not, so 0 means the timer is
  // gone rather than just stopped.
  int timers() const { return int(live->findChildren<QTimer*>().size()); }
};

TEST_F(LiveControllerTest, StartsListeningAndFetchesTodayAtOnce) {
  start();
  EXPECT_TRUE(live->listening());
  EXPECT_EQ(host.listens, 1);
  EXPECT_EQ(timers(), 1);
  EXPECT_EQ(live->today(), (DailyUsage{"2025-03-15", 10, 20, 0, 0}));
  EXPECT_EQ(live->net(), "other");
  EXPECT_EQ(live->rxHistory(), QList<double>(60, 0.0));
  EXPECT_GE(notifications, 1);
}

TEST_F(LiveControllerTest, SamplesMoveRatesPeaksHistoriesAndSessionBytes) {
  start();
  send(100, 1000, "ethernet");
  send(300, 500);
  send(200, 0);
  EXPECT_EQ(live->rx(), 200);
  EXPECT_EQ(live->tx(), 0);
  EXPECT_EQ(live->net(), "wifi");
  EXPECT_EQ(live->peakRx(), 300);
  EXPECT_EQ(live->peakTx(), 1000);
  EXPECT_EQ(live->sessionBytes(), 100 + 1000 + 300 + 500 + 200);

  QList<double> rx(57, 0.0), tx(57, 0.0);
  rx << 100 << 300 << 200;
  tx << 1000 << 500 << 0;
  EXPECT_EQ(live->rxHistory(), rx);
  EXPECT_EQ(live->txHistory(), tx);

  // Histories keep exactly 60 entries, the newest last; peaks never drop.
  for (int i = 1; i <= 61; ++i) send(i, 1);
  EXPECT_EQ(live->rxHistory().size(), 60);
  // Of the samples 1 to 61 the first no longer fits, so the window holds 2 to 61 and the three
  // earlier samples are gone too.
  EXPECT_EQ(live->rxHistory().front(), 2);
  EXPECT_EQ(live->rxHistory().back(), 61);
  EXPECT_EQ(live->peakRx(), 300);
}

TEST_F(LiveControllerTest, SessionBytesAddBothRatesOfEverySample) {
  start();
  send(1000, 500);
  // Repeats the same values: (1000 + 500) twice is 3000, while skipping unchanged samples would
  // leave 1500.
  send(1000, 500);
  EXPECT_EQ(live->sessionBytes(), 3000);
}

TEST_F(LiveControllerTest, ShowMobileFollowsTheDeviceOrTodaysMobileBytes) {
  struct Row {
    bool hasMobile;
    std::int64_t mobileRx, mobileTx;
    bool showMobile;
  };
  // One byte in either direction is enough, and a device with mobile data shows it even at zero
  // bytes.
  const Row rows[] = {{false, 0, 0, false}, {false, 1, 0, true}, {false, 0, 1, true}, {true, 0, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.hasMobile << ' ' << row.mobileRx << ' ' << row.mobileTx);
    FakeHost rowHost;
    rowHost.reply("getToday", usage("2025-03-15", row.mobileRx, row.mobileTx));
    rowHost.reply("hasMobileData", row.hasMobile);
    LiveController controller(windowShown);
    ASSERT_TRUE(runUntil([&] { return count(rowHost, "getToday") == 1 && count(rowHost, "hasMobileData") == 1; }));
    drainEvents();
    EXPECT_EQ(controller.hasMobile(), row.hasMobile);
    EXPECT_EQ(controller.showMobile(), row.showMobile);
  }
}

TEST_F(LiveControllerTest, PausingStopsListeningAndResumingStartsItOnce) {
  start();
  live->didChangeAppLifecycleState(Qt::ApplicationSuspended);
  ASSERT_TRUE(runUntil([&] { return host.cancels == 1; }));
  EXPECT_FALSE(live->listening());
  EXPECT_EQ(timers(), 0);

  // Losing focus is not leaving the foreground.
  live->didChangeAppLifecycleState(Qt::ApplicationInactive);
  EXPECT_FALSE(live->listening());

  const int todayCalls = count(host, "getToday");
  live->didChangeAppLifecycleState(Qt::ApplicationActive);
  live->didChangeAppLifecycleState(Qt::ApplicationActive);
  // Both Active calls fetch today, hence + 2, but only one of them listens again: one listen from
  // start() and one here make 2.
  ASSERT_TRUE(runUntil([&] { return host.listens == 2 && count(host, "getToday") == todayCalls + 2; }));
  drainEvents();
  EXPECT_EQ(host.listens, 2);
  EXPECT_EQ(timers(), 1);
  EXPECT_EQ(count(host, "getToday"), todayCalls + 2);

  // The application's own state changes reach it too.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
  ASSERT_TRUE(runUntil([&] { return host.cancels == 2; }));
  EXPECT_FALSE(live->listening());
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(runUntil([&] { return host.listens == 3; }));
}

TEST_F(LiveControllerTest, AHiddenWindowStopsListeningUntilShownAgain) {
  windowShown.setValue(false);
  start();
  drainEvents();
  EXPECT_EQ(host.listens, 0);
  EXPECT_EQ(timers(), 0);

  // Coming to the foreground does not listen while the window is hidden.
  live->didChangeAppLifecycleState(Qt::ApplicationActive);
  EXPECT_FALSE(live->listening());

  windowShown.setValue(true);
  ASSERT_TRUE(runUntil([&] { return host.listens == 1; }));
  EXPECT_EQ(timers(), 1);
  windowShown.setValue(false);
  ASSERT_TRUE(runUntil([&] { return host.cancels == 1; }));
  EXPECT_EQ(timers(), 0);
}

TEST_F(LiveControllerTest, TodayIsRefreshedEveryFiveSecondsWhileListening) {
  start();
  const int before = count(host, "getToday");
  host.reply("getToday", usage("2025-03-15", 7, 0));
  ASSERT_TRUE(runUntil([&] { return count(host, "getToday") == before + 1; }, 7000));
  // The call can be logged before its reply reaches the controller, so the new value needs a wait
  // of its own.
  ASSERT_TRUE(runUntil([&] { return live->today().mobileRx == 7; }));
  EXPECT_TRUE(live->showMobile());
}

TEST_F(LiveControllerTest, WithoutAHostOrWithABadReplyTodayIsZeroForToday) {
  start();
  // A string where a map is expected. Today held 10 and 20 from the first reply, so the zeros
  // below show that the old figures are dropped, not kept.
  host.reply("getToday", "not a day");
  int before = notifications;
  awaitTask(live->refreshUsage());
  EXPECT_EQ(live->today(), DailyUsage{.day = dayKey()});
  EXPECT_EQ(notifications, before + 1);

  live.reset();
  MeterChannel::detach();
  LiveController alone(windowShown);
  int aloneNotifications = 0;
  QObject::connect(&alone, &LiveController::changed, [&] { ++aloneNotifications; });
  awaitTask(alone.refreshUsage());
  EXPECT_EQ(alone.today(), DailyUsage{.day = dayKey()});
  // At least one, since the fetch made at construction may notify as well as the refresh awaited
  // here.
  EXPECT_GE(aloneNotifications, 1);
  EXPECT_FALSE(alone.hasMobile());
}

TEST_F(LiveControllerTest, ErrorEventsAreReportedAndSamplesGoOn) {
  std::vector<QString> reported;
  const auto previous = ErrorHooks::onUncaughtError;
  ErrorHooks::onUncaughtError = [&](const QString& error, const QString&) {
    reported.push_back(error);
    return true;
  };
  start();
  ASSERT_TRUE(runUntil([&] { return host.liveSink.has_value(); }));
  host.liveSink->error("meter", "counters unreadable");
  ASSERT_TRUE(runUntil([&] { return !reported.empty(); }));
  // The error came through the same sink as the samples; this one shows that the subscription
  // survived it.
  send(5, 6);
  ErrorHooks::onUncaughtError = previous;
  EXPECT_TRUE(reported[0].contains("counters unreadable"));
  EXPECT_EQ(live->rx(), 5);
}

TEST_F(LiveControllerTest, DisposeStopsEverything) {
  start();
  live->dispose();
  ASSERT_TRUE(runUntil([&] { return host.cancels == 1; }));
  const int before = notifications;
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  // The flag is already true, so it has to go to false first for the second call to be a real
  // change.
  windowShown.setValue(false);
  windowShown.setValue(true);
  drainEvents();
  EXPECT_EQ(host.listens, 1);
  EXPECT_FALSE(live->listening());
  EXPECT_EQ(timers(), 0);

  // A refresh asked for directly still completes, but nobody hears of it.
  awaitTask(live->refreshUsage());
  EXPECT_EQ(notifications, before);
}
