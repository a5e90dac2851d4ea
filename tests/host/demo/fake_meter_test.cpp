/*
 * Calls the fake meter through a real pair of connected messengers, so arguments and replies cross
 * the same channels the App uses. The fixture builds the pipe, the fake and the App's method
 * channel anew for each test, and its call helper runs the event loop until the reply is in. Other
 * tests listen to the live stream or let the fake call the App. The last test uses the generated
 * usage history directly, without any channel. A fixed clock and seed make dates and totals
 * repeatable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/demo/demo_usage.h"
#include "host/demo/fake_meter.h"
#include "tests/host/reply_shapes.h"
#include "tests/support/event_loop.h"

namespace {

using engine::List;
using engine::Map;
using engine::MethodReply;
using engine::Value;

// Half past three in the afternoon leaves today unfinished, which the history test relies on:
// hours 00 to 15 exist and 16 does not yet.
const QDateTime fixedNow(QDate(2024, 3, 9), QTime(15, 30));

// The fake on the host's end of a real channel pipe, and the App's end to call it from.
struct FakeMeterTest : ::testing::Test {
  // Declared before the fake and the channel built on them, because members are destroyed in
  // reverse order and the messengers must go last.
  std::unique_ptr<engine::BinaryMessenger> hostEnd, appEnd;
  std::unique_ptr<FakeMeterPlugin> meter;
  std::unique_ptr<engine::MethodChannel> app;

  void SetUp() override { restart(); }

  // A fresh fake on a fresh pipe; the old ones go first, while their messengers still exist.
  void restart() {
    app.reset();
    meter.reset();
    std::tie(hostEnd, appEnd) = engine::BinaryMessenger::createPair();
    meter = std::make_unique<FakeMeterPlugin>(*hostEnd, 7, [] { return fixedNow; });
    app = std::make_unique<engine::MethodChannel>(*appEnd, "qor/meter");
  }

  // Makes the asynchronous call look synchronous by running the event loop for up to two seconds.
  // Without a reply the test is marked failed and gets an error reply, so the caller can go on
  // reading the result.
  MethodReply call(const std::string& method, Value args = {}) {
    std::optional<MethodReply> reply;
    app->invokeMethod(method, std::move(args), [&](MethodReply r) { reply = std::move(r); });
    EXPECT_TRUE(runUntil([&] { return reply.has_value(); }, 2000)) << method;
    return reply.value_or(MethodReply::error("timeout", method));
  }
};

// One App call with its arguments, and the check its reply value must pass.
struct MethodCase {
  const char* method;
  Value args;
  std::function<bool(const Value&)> rightKind;
};

}  // namespace

// Every call the App makes gets a success of the kind the App reads, never an error or silence.
TEST_F(FakeMeterTest, AnswersEveryAppCallWithTheRightKind) {
  // Accepts either answer, for questions whose result depends on state; isTrue below also demands
  // a yes, and its fallback of false makes a reply of another kind fail.
  const auto isBool = [](const Value& v) { return v.isBool(); };
  const auto isTrue = [](const Value& v) { return v.boolOr(false); };
  const std::vector<MethodCase> cases = {
      {"startMeter", {}, isTrue},
      {"stopMeter", {}, isTrue},
      {"isMeterRunning", {}, isBool},
      {"setConfig", Map{{"unitBits", true}, {"iconMode", "upload"}, {"accent", 0xff3366ffLL}}, isTrue},
      {"getConfig",
       {},
       [](const Value& v) {
         return hasKinds(
             v, {{"unitBits", &Value::isBool}, {"iconMode", &Value::isString}, {"menuBarStyle", &Value::isString}});
       }},
      {"getToday", {}, [](const Value& v) { return isDayMap(v) && v["day"].stringOr("") == "2024-03-09"; }},
      {"getUsage", Map{{"from", "2024-03-03"}, {"to", "2024-03-09"}},
       [](const Value& v) {
         // Both ends of the range count, so 3 to 9 March are seven days. The size is checked
         // before the first element is read, so an empty list fails without being indexed.
         return v.isList() && v.asList()->size() == 7 && std::ranges::all_of(*v.asList(), isDayMap) &&
                (*v.asList())[0]["day"].stringOr("") == "2024-03-03";
       }},
      {"clearUsage", {}, isTrue},
      {"debugAddUsage", List{Map{{"day", "2024-03-01"}}, Map{}}, [](const Value& v) { return v.intOr(0) == 2; }},
      {"getLaunchAtLogin", {}, isBool},
      {"setLaunchAtLogin", Map{{"enabled", true}}, isTrue},
      {"getDeviceInfo",
       {},
       [](const Value& v) {
         return hasKinds(v, {{"manufacturer", &Value::isString},
                             {"model", &Value::isString},
                             {"macos", &Value::isString},
                             {"appVersion", &Value::isString},
                             {"appBuild", &Value::isInt},
                             {"meterRunning", &Value::isBool},
                             {"launchAtLogin", &Value::isBool}});
       }},
      {"getNativeLogs",
       {},
       [](const Value& v) { return v.isString() && QString::fromStdString(*v.asString()).split('\n').size() >= 3; }},
      {"hasMobileData", {}, isBool},
      {"getNetworkType", {}, [](const Value& v) { return v.stringOr("") == "wifi"; }},
      {"isIgnoringBatteryOptimizations", {}, isTrue},
      {"openNotificationSettings", {}, isTrue},
      {"openBatterySettings", {}, isTrue},
      {"openAutostartSettings", {}, isTrue},
      {"shareText", Map{{"text", "Tavelin"}, {"anchor", List{1.0, 2.0, 3.0, 4.0}}}, isTrue},
      {"shareImage", Map{{"png", engine::Bytes{0x89, 'P', 'N', 'G'}}, {"name", "card.png"}}, isTrue},
      {"updaterState",
       {},
       [](const Value& v) {
         return hasKinds(v, {{"checked", &Value::isInt}});
       }},
      {"checkForUpdates", {}, isTrue},
      {"getPanel",
       {},
       [](const Value& v) {
         // Compares the whole map, so an extra key would fail as well as a wrong value.
         return v == Value(Map{{"available", true}});
       }},
  };
  for (const MethodCase& c : cases) {
    // A fresh fake for each, so that "clearUsage" does not empty the history of later rows.
    restart();
    const MethodReply reply = call(c.method, c.args);
    EXPECT_TRUE(reply.isSuccess()) << c.method << ": " << reply.code << " " << reply.message;
    EXPECT_TRUE(c.rightKind(reply.value)) << c.method;
  }
  // An unknown name must be told apart from a failed call, so the kind is checked and not just the
  // lack of success.
  EXPECT_EQ(call("noSuchMethod").kind, MethodReply::Kind::notImplemented);
}

// Switches and configuration read back what the App last set, as a real host would.
TEST_F(FakeMeterTest, RemembersWhatTheAppSet) {
  // One value of the wrong type sits between two good ones: it must be skipped without losing its
  // neighbours.
  call("setConfig", Map{{"unitBits", true}, {"iconMode", 3}, {"menuBarStyle", "colour"}});
  const Value config = call("getConfig").value;
  EXPECT_TRUE(config["unitBits"].boolOr(false));
  EXPECT_EQ(config["iconMode"].stringOr(""), "total");  // mistyped: skipped
  EXPECT_EQ(config["menuBarStyle"].stringOr(""), "colour");

  call("setLaunchAtLogin", Map{{"enabled", true}});
  EXPECT_TRUE(call("getLaunchAtLogin").value.boolOr(false));
  // A call without arguments is refused with false. The fallback of true makes a reply that is no
  // bool fail here.
  EXPECT_FALSE(call("setLaunchAtLogin", Value()).value.boolOr(true));

  call("stopMeter");
  EXPECT_FALSE(call("isMeterRunning").value.boolOr(true));
  // Device info must report the same running state as isMeterRunning, not a copy from the start.
  EXPECT_FALSE(call("getDeviceInfo").value["meterRunning"].boolOr(true));

  EXPECT_FALSE(call("shareImage", Map{{"name", "card.png"}}).value.boolOr(true)) << "no picture to share";

  call("clearUsage");
  // After clearing, a range is an empty list and not a row of zero days, while today still answers
  // with a map of zeros. The fallback of -1 below tells a missing count from a real zero.
  EXPECT_TRUE(call("getUsage", Map{{"from", "2024-03-01"}, {"to", "2024-03-09"}}).value.asList()->empty());
  EXPECT_EQ(call("getToday").value["wifiRx"].intOr(-1), 0);
}

// --no-panel: the App hears of a desktop without a panel item.
TEST_F(FakeMeterTest, AnswersThatNoPanelItemCanShowWhenTold) {
  // Set after the fake was built, so getPanel has to look at the flag when it is asked.
  meter->panelAvailable = false;
  EXPECT_EQ(call("getPanel").value, Value(Map{{"available", false}}));
}

// Samples flow once a second only while the App listens; cancelling stops them.
TEST_F(FakeMeterTest, StreamsLiveSamplesWhileListenedTo) {
  engine::EventChannel live(*appEnd, "qor/live");
  std::vector<Value> events;
  auto subscription = live.listen({}, [&](const Value& e) { events.push_back(e); });
  // At one sample a second, 3.5 seconds leave room for two and a late timer.
  ASSERT_TRUE(runUntil([&] { return events.size() >= 2; }, 3500));
  for (const Value& e : events) {
    EXPECT_TRUE(e["rx"].isDouble() && e["tx"].isDouble());
    EXPECT_EQ(e["net"].stringOr(""), "wifi");
    // The time stamp comes from the injected clock in milliseconds, so it is the same for each
    // sample.
    EXPECT_EQ(e["ts"].intOr(0), fixedNow.toMSecsSinceEpoch());
  }
  subscription.cancel();
  // Cancelling has to cross the pipe before the fake hears of it. Counting starts only once it has
  // stopped, or a sample still on its way would look like a failure.
  ASSERT_TRUE(runUntil([&] { return !meter->streaming(); }, 1000));
  const std::size_t seen = events.size();
  // Longer than the one-second period, so a timer still running would deliver at least one more
  // sample.
  drainEvents(1300);
  EXPECT_EQ(events.size(), seen);
}

TEST_F(FakeMeterTest, SendsMenuCommandsLikeTheHost) {
  std::vector<engine::MethodCall> received;
  // Here the roles are reversed: the host calls and the App's end answers.
  app->setMethodCallHandler([&](const engine::MethodCall& c, engine::MethodResult result) {
    received.push_back(c);
    result.success();
  });
  meter->command("page", 2);
  ASSERT_TRUE(runUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received[0].method, "command");
  EXPECT_EQ(received[0].arguments["name"].stringOr(""), "page");
  EXPECT_EQ(received[0].arguments["arg"].intOr(-1), 2);
}

// The history is one story: a day is the sum of its hours, a year long, nothing in the future,
// some mobile days, and the same for the same seed.
TEST(DemoUsage, DaysHoursAndRangesAgree) {
  const DemoUsage usage(7, fixedNow);
  const List hours = usage.range("2024-03-08 00", "2024-03-08 23");
  // Ranges with an hour in their bounds give one entry per hour, 00 to 23 with both ends included.
  ASSERT_EQ(hours.size(), 24u);
  std::int64_t hourSum = 0;
  for (const Value& h : hours) hourSum += h["wifiRx"].intOr(0) + h["mobileRx"].intOr(0);
  const Usage yesterday = usage.day(QDate(2024, 3, 8));
  EXPECT_EQ(hourSum, yesterday.wifiRx + yesterday.mobileRx);
  EXPECT_GT(hourSum, 0);

  // The clock stands at 15:30, so the hour that has begun counts: 00 to 15 are 16 entries.
  EXPECT_EQ(usage.range("2024-03-09 00", "2024-03-09 23").size(), 16u) << "today's hours up to 15:00";
  EXPECT_EQ(usage.hour(QDateTime(QDate(2024, 3, 9), QTime(16, 0))), Usage{});

  // Bounds far outside the history on both sides give just the days it has, ending today.
  const List year = usage.range("2020-01-01", "2030-01-01");
  ASSERT_EQ(year.size(), std::size_t(DemoUsage::historyDays));
  EXPECT_EQ(year.back()["day"].stringOr(""), "2024-03-09");
  const auto mobileDays = std::ranges::count_if(year, [](const Value& d) { return d["mobileRx"].intOr(0) > 0; });
  // Loose bounds on purpose: mobile days must occur without being the rule, whatever their exact
  // number for this seed.
  EXPECT_GT(mobileDays, 20);
  EXPECT_LT(mobileDays, 200);

  // A separately built history with the same seed and clock must match in full, and another seed
  // must differ.
  EXPECT_EQ(DemoUsage(7, fixedNow).range("2024-01-01", "2024-03-09"), usage.range("2024-01-01", "2024-03-09"));
  EXPECT_NE(DemoUsage(8, fixedNow).range("2024-01-01", "2024-03-09"), usage.range("2024-01-01", "2024-03-09"));
  EXPECT_EQ(usage.range("", "2024-03-09"), year) << "an empty start is before every day";
  EXPECT_TRUE(usage.range("2024-03-01", "").empty());
  EXPECT_TRUE(usage.range("2024-03-09", "2024-03-01").empty());
}
