/*
 * Runs MeterPlugin with fake counters, clock, path monitor and menu bar, but with a real usage
 * database and preferences file in a temporary folder. The test moves the counters and the clock
 * by hand, then ticks, reports a network path or calls a method as the app would over a pair of
 * connected messengers. Results show up as rates in the menu bar, events and replies at the app's
 * end, or rows in the store. Booking runs on a usage queue, so tests wait for that queue before
 * they read rows.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <sqlite3.h>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/preferences_store.h"
#include "host/meter/meter_plugin.h"
#include "host/meter/native_log.h"
#include "host/metering/usage_store.h"
#include "tests/host/meter/fakes.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_counter_platform.h"
#include "tests/support/live_event.h"
#include "tests/support/value_printer.h"

using engine::List;
using engine::Map;
using engine::MethodReply;
using engine::Value;

namespace {

// The path alone decides how traffic is classified: tests report this one while the bytes are
// counted on eth0, and they are booked as Wi-Fi.
const NetworkPath wifi{true, false, true, false, false, "wlan0"};
const NetworkPath ethernet{true, false, false, true, false, "eth0"};
constexpr std::uint32_t eth0 = 2;

class Meter : public ::testing::Test {
 protected:
  // One Ethernet interface whose counters the test moves by hand, with a routable address so that it
  // counts.
  void SetUp() override {
    // The counters do not start at zero, so a test would notice if the meter booked their absolute
    // value instead of the growth.
    kernel.set("eth0", eth0, {1000, 1000});
    kernel.address("eth0", {10, 0, 0, 2});
    // What is sent into one end comes out at the other: the plugin gets the host end, the tests
    // speak as the app.
    std::tie(host, app) = engine::BinaryMessenger::createPair();
    prefs = std::make_unique<engine::PreferencesStore>(dir.filePath("host.json"));
    store = std::make_unique<UsageStore>(dir.filePath("usage.sqlite"));
  }

  // The meter goes first because its services point into this fixture: the store, the preferences,
  // the menu bar and the clock.
  void TearDown() override { meter.reset(); }

  void startMeter() {
    MeterPlugin::Services s;
    // Rates use this clock, in seconds, and days use the wall clock below; moving one leaves the
    // other alone.
    s.uptime = [this] { return kernel.now; };
    s.now = [this] { return QDateTime::fromMSecsSinceEpoch(wallClock); };
    s.readCounters = TrafficCounters::readMac;
    s.androidHotspot = [this] { return hotspot.load(); };
    auto monitor = std::make_unique<ScriptedPathMonitor>();
    // The plugin takes ownership, so this pointer is good only while the meter exists.
    paths = monitor.get();
    s.pathMonitor = std::move(monitor);
    s.launchAtLogin = [this] { return loginItem; };
    // Assigns and returns the new state, as turning the login item on or off answers with where it
    // ended up.
    s.setLaunchAtLogin = [this](bool on) { return loginItem = on; };
    s.store = store.get();
    s.menuBar = &menuBar;
    s.prefs = prefs.get();
    meter = std::make_unique<MeterPlugin>(*host, std::move(s));
    meter->start();
  }

  // Moves the clock and the interface's counters, then ticks once.
  void tickAfter(double seconds, std::uint64_t rx, std::uint64_t tx = 0) {
    // Clock and counters move before the tick, so that it sees the bytes and the time they took
    // together.
    kernel.now += seconds;
    kernel.addTraffic(eth0, rx, tx);
    meter->tick();
  }

  // The reply arrives through the event loop, so this runs the loop until it is there. If none
  // comes, the test is marked as failed and gets an error reply to go on with.
  MethodReply call(const std::string& method, Value args = {}) {
    std::optional<MethodReply> reply;
    engine::MethodChannel(*app, "qor/meter").invokeMethod(method, std::move(args), [&](MethodReply r) { reply = r; });
    EXPECT_TRUE(runUntil([&] { return reply.has_value(); })) << method;
    return reply.value_or(MethodReply::error("timeout", method));
  }

  // Today's booked row, read straight from the file: unlike "getUsage" this takes no sample.
  Value bookedToday(const char* field) {
    // The date has to match the fixture's wall clock. A day without a row reads as 0, the same as
    // a row with 0 in that field.
    const List rows = store->range("2024-03-09", "2024-03-09");
    return rows.size() == 1 ? rows[0][field] : Value(0);
  }

  // Reports a path and waits until the meter has applied it and any sample it queued has run.
  void report(const NetworkPath& path) {
    paths->report(path);
    // The order matters: first the monitor's own queue delivers the path, then the event loop lets
    // the meter apply it, and only then can a sample it queued be waited for.
    paths->queue->sync([] {});
    drainEvents(50);
    settleUsageQueue();
  }

  // Waits for everything queued on the meter's usage queue so far, without taking a sample.
  void settleUsageQueue() {
    bool done = false;
    // An empty job goes in behind the others; when its completion runs, the jobs queued before it
    // are done.
    meter->background([] { return Value(); }, [&](const Value&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
  }

  QTemporaryDir dir;
  FakeCounterPlatform kernel;
  std::unique_ptr<engine::BinaryMessenger> host, app;
  std::unique_ptr<engine::PreferencesStore> prefs;
  std::unique_ptr<UsageStore> store;
  RecordingMenuBar menuBar;
  ScriptedPathMonitor* paths = nullptr;
  // Noon on the day the tests name in their queries. This value and the hotspot flag are atomic,
  // so a service may read them on another thread than the test's.
  std::atomic<qint64> wallClock = QDateTime(QDate(2024, 3, 9), QTime(12, 0)).toMSecsSinceEpoch();
  std::atomic<bool> hotspot = false;
  bool loginItem = false;
  std::unique_ptr<MeterPlugin> meter;
};

TEST_F(Meter, TicksTurnReadingsIntoRates) {
  startMeter();
  struct Step {
    double seconds;
    std::uint64_t rx, tx;
    double rxRate, txRate;
  };
  // In the last step 1000 bytes in half a second make 2000 per second. In the second, 10 bytes
  // give 10000 per second, not the 20000 that the real half millisecond would.
  const Step steps[] = {
      {1.0, 125000, 500, 125000, 500},  // the first tick compares with the reading taken at start
      {0.0005, 10, 0, 10 / 0.001, 0},   // ticks closer than a millisecond divide by a millisecond
      {2.0, 0, 0, 0, 0},
      {0.5, 1000, 2000, 2000, 4000},
  };
  for (const auto& step : steps) {
    tickAfter(step.seconds, step.rx, step.tx);
    // Stops before back() is called on an empty list.
    ASSERT_FALSE(menuBar.updates.empty());
    EXPECT_DOUBLE_EQ(menuBar.updates.back().first, step.rxRate);
    EXPECT_DOUBLE_EQ(menuBar.updates.back().second, step.txRate);
  }
}

TEST_F(Meter, PauseSlowsTheTimerAndWakingTakesAFreshReading) {
  startMeter();
  EXPECT_EQ(meter->timerInterval(), 1000);
  meter->setDisplaysAsleep(true);
  EXPECT_EQ(meter->timerInterval(), 30000);
  const auto updatesBefore = menuBar.updates.size();
  tickAfter(30, 9'000'000);
  EXPECT_EQ(menuBar.updates.size(), updatesBefore) << "no rates while paused";

  // Waking takes a new reading. Without it, the 9,000,000 bytes counted during the pause would end
  // up in the next rate.
  meter->setDisplaysAsleep(false);
  EXPECT_EQ(meter->timerInterval(), 1000);
  tickAfter(1, 5000);
  EXPECT_DOUBLE_EQ(menuBar.updates.back().first, 5000) << "the rate covers the last second only";

  // Both reasons to pause: clearing one of them keeps the meter paused, with no new reading.
  meter->setSessionInactive(true);
  meter->setDisplaysAsleep(true);
  // The displays are still asleep, so the meter stays paused.
  meter->setSessionInactive(false);
  EXPECT_TRUE(meter->paused());
  EXPECT_EQ(meter->timerInterval(), 30000);
  // Again traffic during a pause: 7000 bytes over 60 s. Counted in, they would turn the rate below
  // into about 164 (10000 bytes over 61 s) instead of 3000.
  kernel.addTraffic(eth0, 7000);
  kernel.now += 60;
  meter->setDisplaysAsleep(false);
  tickAfter(1, 3000);
  EXPECT_DOUBLE_EQ(menuBar.updates.back().first, 3000);
}

TEST_F(Meter, LiveEventsOnlyWhileTheAppListens) {
  startMeter();
  std::vector<Value> events;
  // Nobody listens yet. The count of one further down shows that this tick is not kept for a later
  // listener.
  tickAfter(1, 100);
  auto subscription = engine::EventChannel(*app, "qor/live").listen({}, [&](const Value& e) { events.push_back(e); });
  // The request to listen has to reach the host before the next tick, or that tick would find no
  // listener.
  drainEvents();
  tickAfter(1, 2500, 100);
  ASSERT_TRUE(runUntil([&] { return events.size() == 1; }));
  // The type is "none" because no network path has been reported.
  EXPECT_EQ(events[0], liveEvent(2500, 100, "none", wallClock));

  subscription.cancel();
  // Likewise, the cancellation has to arrive before the tick that must stay unheard.
  drainEvents();
  tickAfter(1, 100);
  drainEvents();
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(Meter, PreferencesAreReadByTheirTypeRules) {
  struct Case {
    const char* key;
    Value stored;
    std::function<void()> check;
  };
  // Values of the wrong type, unknown words and absent values fall back to a default: "Classic"
  // differs from "classic" by its capital and gives "oneLine", and the text "no" is not a boolean,
  // so the meter stays enabled.
  const Case cases[] = {
      {"meter.menuBarStyle", "Classic", [&] { EXPECT_EQ(menuBar.style(), "oneLine"); }},
      {"meter.menuBarStyle", Value(), [&] { EXPECT_EQ(menuBar.style(), "oneLine"); }},
      {"meter.menuBarStyle", "classic", [&] { EXPECT_EQ(menuBar.style(), "classic"); }},
      {"meter.menuBarStyle", "colour", [&] { EXPECT_EQ(menuBar.style(), "colour"); }},
      {"meter.enabled", "no", [&] { EXPECT_TRUE(meter->meterEnabled()); }},
      {"meter.enabled", false, [&] { EXPECT_FALSE(meter->meterEnabled()); }},
      {"meter.enabled", Value(), [&] { EXPECT_TRUE(meter->meterEnabled()); }},
      {"meter.unitBits", true, [&] { EXPECT_TRUE(menuBar.bits()); }},
      {"meter.iconMode", "upload", [&] { EXPECT_EQ(menuBar.mode(), "upload"); }},
      {"meter.iconMode", Value(), [&] { EXPECT_EQ(menuBar.mode(), "total"); }},
      {"meter.accent", std::int64_t{0xFF112233}, [&] { EXPECT_EQ(menuBar.accent, 0xFF112233u); }},
  };
  startMeter();
  // The cases share one meter and one store, and each leaves its value behind for the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    prefs->set(c.key, c.stored);
    // Writing to the store directly does not tell the meter, so it is asked to read its
    // preferences again.
    meter->applyConfig();
    c.check();
  }
  // Forgets the colour recorded by the last case, so that an ignored value leaves this empty.
  menuBar.accent.reset();
  prefs->set("meter.accent", "red");
  meter->applyConfig();
  EXPECT_FALSE(menuBar.accent.has_value()) << "a non-number accent is ignored";
}

TEST_F(Meter, AnswersTheAppsCalls) {
  startMeter();
  struct Case {
    const char* method;
    Value args;
    Value expected;
  };
  // The order counts: a query such as "isMeterRunning" or "getLaunchAtLogin" sees what the calls
  // above it did.
  const Case cases[] = {
      {"stopMeter", {}, true},
      {"isMeterRunning", {}, false},
      {"startMeter", {}, true},
      {"isMeterRunning", {}, true},
      {"hasMobileData", {}, false},
      {"getNetworkType", {}, "none"},
      {"isIgnoringBatteryOptimizations", {}, true},
      {"openNotificationSettings", {}, true},
      {"openBatterySettings", {}, true},
      {"openAutostartSettings", {}, true},
      {"setLaunchAtLogin", Map{{"enabled", true}}, true},
      {"getLaunchAtLogin", {}, true},
      {"setLaunchAtLogin", {}, false},  // no argument turns it off
      {"setLaunchAtLogin", Map{{"enabled", "yes"}}, false},
      {"getLaunchAtLogin", {}, false},
      {"updaterState", {}, Value()},
      {"checkForUpdates", {}, false},
      {"clearUsage", {}, true},
      {"getUsage", Map{{"from", "2024-03-01"}, {"to", "2024-02-01"}}, List{}},
      {"getUsage", {}, List{}},
      {"getUsage", Map{{"from", 5}, {"to", true}}, List{}},
      {"shareText", Map{{"text", "hello"}}, false},  // no window to attach the picker to
      {"shareImage", Map{{"name", "card"}}, false},  // no image bytes
  };
  for (const auto& c : cases) {
    MethodReply reply = call(c.method, c.args);
    // Calls that cannot do what was asked still succeed, with false as their value; an error reply
    // would be a failure here.
    EXPECT_TRUE(reply.isSuccess()) << c.method;
    EXPECT_EQ(reply.value, c.expected) << c.method;
  }
  EXPECT_EQ(call("noSuchMethod").kind, MethodReply::Kind::notImplemented);
  EXPECT_EQ(call("startMeter", "not a map").value, Value(true)) << "arguments of the wrong kind count as absent";
  // The last "startMeter" brought back the menu bar item after "stopMeter" at the top of the
  // table.
  EXPECT_TRUE(menuBar.visible);
}

TEST_F(Meter, SetConfigStoresOnlyWellTypedKeysAndRedraws) {
  startMeter();
  const auto redraws = menuBar.updates.size();
  // The answer is true although the value was dropped: the call reports that the configuration was
  // applied, and it redraws once either way.
  EXPECT_EQ(call("setConfig", Map{{"unitBits", "yes"}}).value, Value(true));
  EXPECT_FALSE(prefs->contains("meter.unitBits"));
  EXPECT_EQ(menuBar.updates.size(), redraws + 1);

  call("setConfig", Map{{"unitBits", true},
                        {"iconMode", "download"},
                        {"menuBarStyle", "colour"},
                        {"lockScreen", true},
                        {"accent", std::int64_t{0x1'FF3D'7BFA}},
                        {"notifStyle", "x"},
                        {"taskbarMeter", false}});
  EXPECT_EQ(prefs->getBool("meter.unitBits"), true);
  EXPECT_EQ(prefs->getString("meter.iconMode"), "download");
  EXPECT_EQ(prefs->getString("meter.menuBarStyle"), "colour");
  // 0x1FF3D7BFA has 33 bits; cutting the top one leaves 0xFF3D7BFA.
  EXPECT_EQ(prefs->getInt("meter.accent"), 0xFF3D7BFA) << "only the low 32 bits";
  EXPECT_FALSE(prefs->contains("meter.lockScreen"));
  // The accent was stored too, but it is not part of this answer.
  EXPECT_EQ(call("getConfig").value,
            Value(Map{{"unitBits", true}, {"iconMode", "download"}, {"menuBarStyle", "colour"}}));

  EXPECT_EQ(call("setConfig").value, Value(true)) << "no map still applies the configuration";
}

TEST_F(Meter, UsageCallsBookSamplesOnTheUsageQueue) {
  startMeter();
  // The first report takes the baseline sample, so only what is added after it gets booked.
  report(ethernet);
  kernel.addTraffic(eth0, 4000, 100);
  // The call takes a sample itself, so no tick is needed. Ethernet traffic is booked in the Wi-Fi
  // fields.
  MethodReply today = call("getToday");
  EXPECT_EQ(today.value["day"], Value("2024-03-09"));
  EXPECT_EQ(today.value["wifiRx"], Value(4000));
  EXPECT_EQ(today.value["wifiTx"], Value(100));

  // The answer counts both entries, the one without a day included. The text in "mobileTx" is read
  // as 0.
  EXPECT_EQ(
      call("debugAddUsage", List{Map{{"day", "2024-01-02"}, {"wifiRx", 100}, {"mobileTx", "many"}}, Map{{"wifiRx", 5}}})
          .value,
      Value(2));
  MethodReply january = call("getUsage", Map{{"from", "2024-01-01"}, {"to", "2024-01-31"}});
  ASSERT_EQ(january.value.asList()->size(), 1u);
  EXPECT_EQ(january.value.asList()->front()["wifiRx"], Value(100));
  EXPECT_EQ(january.value.asList()->front()["mobileTx"], Value(0));
  EXPECT_EQ(call("debugAddUsage", "not a list").value, Value(0));

  EXPECT_EQ(call("clearUsage").value, Value(true));
  // The range includes today and the call takes a sample, but no bytes have moved since the last
  // one, so no new row appears.
  EXPECT_EQ(call("getUsage", Map{{"from", "2024-01-01"}, {"to", "2024-12-31"}}).value, Value(List{}));
}

TEST_F(Meter, AFailedClearUsageIsAnErrorWithTheReason) {
  startMeter();
  // The trigger below fires once for each row deleted, so there has to be a row for the deletion
  // to fail.
  call("debugAddUsage", List{Map{{"day", "2024-01-02"}, {"wifiRx", 100}}});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store->url.toUtf8().constData(), &other), SQLITE_OK);
  // A trigger is stored in the database file, so it also acts on the plugin's connection after
  // this one is closed. Its text, "kept", is the reason expected in the reply.
  ASSERT_EQ(
      sqlite3_exec(other, "CREATE TRIGGER keep BEFORE DELETE ON daily_usage BEGIN SELECT RAISE(ABORT, 'kept'); END",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(other);
  const MethodReply reply = call("clearUsage");
  EXPECT_EQ(reply.kind, MethodReply::Kind::error);
  EXPECT_EQ(reply.message, "kept");
  EXPECT_EQ(store->range("2024-01-01", "2024-01-31").size(), 1u);
}

TEST_F(Meter, HotspotBooksEarlierTrafficUnderTheOldClassification) {
  startMeter();
  report(wifi);  // the first report takes the first sample: the baseline
  EXPECT_EQ(meter->networkType(), "wifi");

  // These bytes are counted before the hotspot is noticed, but not yet sampled.
  kernel.addTraffic(eth0, 1000);
  hotspot = true;
  // The path is the same; only the hotspot flag differs. The meter books the 1000 bytes as Wi-Fi
  // before it switches to mobile.
  report(wifi);
  EXPECT_EQ(meter->networkType(), "mobile");
  EXPECT_TRUE(NativeLog::shared().text().contains("Android hotspot detected: counting as Hotspot"));

  kernel.addTraffic(eth0, 500);
  // Books the 500 bytes counted since the switch, now as mobile.
  meter->flush();
  EXPECT_EQ(bookedToday("wifiRx"), Value(1000)) << "traffic before the change stays Wi-Fi";
  EXPECT_EQ(bookedToday("mobileRx"), Value(500));

  hotspot = false;
  report(wifi);
  EXPECT_EQ(meter->networkType(), "wifi");
  EXPECT_TRUE(NativeLog::shared().text().contains("Left Android hotspot"));
}

TEST_F(Meter, SamplesOnlyWhenTheClassificationChangesOrEveryThirtySeconds) {
  startMeter();
  report(wifi);
  kernel.addTraffic(eth0, 700);
  // The network type changes, but Wi-Fi and Ethernet share the same fields, so there is nothing to
  // separate and no sample is taken.
  report(ethernet);
  EXPECT_EQ(meter->networkType(), "ethernet");
  // One second short of the interval; the next tick completes the 30.
  tickAfter(29, 0);
  settleUsageQueue();
  EXPECT_EQ(bookedToday("wifiRx"), Value(0)) << "neither the path change nor an early tick samples";

  tickAfter(1, 0);  // 30 s since start
  settleUsageQueue();
  EXPECT_EQ(bookedToday("wifiRx"), Value(700));

  kernel.addTraffic(eth0, 50);
  meter->flush();
  EXPECT_EQ(bookedToday("wifiRx"), Value(750)) << "flush books the last traffic before it returns";

  // "getUsage" with "from" after "to" answers an empty list, but still takes a sample.
  kernel.addTraffic(eth0, 25);
  EXPECT_EQ(call("getUsage", Map{{"from", "2024-03-10"}, {"to", "2024-03-01"}}).value, Value(List{}));
  // 750 booked so far plus the 25 sampled by the call.
  EXPECT_EQ(bookedToday("wifiRx"), Value(775));
}

TEST_F(Meter, MenuChoicesAndCommandsReachTheApp) {
  std::vector<engine::MethodCall> received;
  // The app's handler is in place before the meter starts, so that no message to the app is lost.
  engine::MethodChannel(*app, "qor/meter")
      .setMethodCallHandler([&](const engine::MethodCall& c, engine::MethodResult r) {
        received.push_back(c);
        r.success();
      });
  startMeter();
  // Plays the user's choice in the menu. It has to be stored as well as sent to the app.
  menuBar.onChange("menuBarStyle", "classic");
  meter->command("page", 2);
  ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(prefs->getString("meter.menuBarStyle"), "classic");
  EXPECT_EQ(received[0].method, "meterConfig");
  EXPECT_EQ(received[0].arguments, Value(Map{{"menuBarStyle", "classic"}}));
  EXPECT_EQ(received[1].method, "command");
  EXPECT_EQ(received[1].arguments, Value(Map{{"name", "page"}, {"arg", 2}}));
}

// Opening the menu never waits for the database: another program holding it makes the fresh totals
// late, not the menu.
TEST_F(Meter, MenuGetsTheTotalsOfEverySampleAndNeverWaitsForTheDatabase) {
  startMeter();
  report(ethernet);
  ASSERT_EQ(menuBar.todays.size(), 1u) << "the first sample's totals";
  // Sent bytes only, so the totals that arrive later can be told from the first ones.
  kernel.addTraffic(eth0, 0, 1234);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store->url.toUtf8().constData(), &other), SQLITE_OK);
  // An exclusive transaction keeps the plugin's connection from reading or writing until the
  // COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  QElapsedTimer opening;
  opening.start();
  menuBar.todayRefresh();
  EXPECT_LT(opening.elapsed(), 1000) << "the store waits up to 3 s for a held database";
  // Well under the 3 s the store is ready to wait, so the sample is still waiting and has not
  // given up.
  drainEvents(300);
  EXPECT_EQ(menuBar.todays.size(), 1u) << "no totals while the database is held";
  // Frees the database; the waiting sample goes through and its totals reach the menu.
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(runUntil([&] { return menuBar.todays.size() == 2; }));
  EXPECT_EQ(menuBar.todays.back().wifiTx, 1234);

  meter.reset();
  // The menu bar outlives the meter and still holds the callback, so the callback must not reach
  // into the destroyed plugin.
  menuBar.todayRefresh();  // does nothing once the meter is gone
}

TEST_F(Meter, DeviceInfoAndNativeLogs) {
  startMeter();
  MethodReply info = call("getDeviceInfo");
  // These values depend on the machine, so only their types are checked.
  for (const char* key : {"manufacturer", "model", "macos", "appVersion"})
    EXPECT_TRUE(info.value[key].isString()) << key;
  EXPECT_TRUE(info.value["appBuild"].isInt());
  EXPECT_EQ(info.value["meterRunning"], Value(true));
  EXPECT_EQ(info.value["launchAtLogin"], Value(false));
  EXPECT_TRUE(call("getNativeLogs").value.toQString().contains("Meter started (panel on)"));
}

}  // namespace
