/*
 * Checks the method channel between the App and its host by sending real messages over a pair of
 * connected messengers. A single table supplies each method's arguments and a predicate for its
 * answer; the same routine sends that table to the real plugin and to the demo's fake. A separate
 * test compares the table with the protocol's own list of calls, so a method added there fails
 * until the table covers it. The panel test goes the other way and records what the host sends
 * unasked. Replies arrive through the event loop, which the helpers run while they wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "engine/meter_protocol.h"
#include "engine/method_channel.h"
#include "engine/preferences_store.h"
#include "host/demo/fake_meter.h"
#include "host/meter/meter_plugin.h"
#include "host/metering/usage_store.h"
#include "tests/host/meter/fakes.h"
#include "tests/host/reply_shapes.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_counter_platform.h"
#include "tests/support/value_printer.h"

// The real host and the demo's fake answer the same calls: one table of calls with typical arguments
// runs against both, so neither can lose or mistype an answer the App relies on.

namespace {

namespace m = meter_protocol::method;
namespace arg = meter_protocol::arg;
namespace config = meter_protocol::config;
using engine::List;
using engine::Map;
using engine::MethodReply;
using engine::Value;

// One row of the table. The predicate judges only the kind and structure of the reply's value, so
// the two hosts may answer with different data; whether the call succeeded is checked apart from
// it.
struct ProtocolCall {
  const char* method;
  Value args;
  std::function<bool(const Value&)> rightShape;
};

bool isBool(const Value& v) { return v.isBool(); }
bool isString(const Value& v) { return v.isString(); }

// The rows are built on the first call and shared by later ones. They hold their own copies of the
// anchor, so they do not depend on the local variable after the function returns.
const std::vector<ProtocolCall>& protocolCalls() {
  const Value anchor = List{1.0, 2.0, 3.0, 4.0};
  static const std::vector<ProtocolCall> calls = {
      {m::startMeter, {}, isBool},
      {m::stopMeter, {}, isBool},
      {m::isMeterRunning, {}, isBool},
      {m::setConfig, Map{{config::unitBits, true}, {config::iconMode, "upload"}, {config::accent, 0xff3366ffLL}},
       isBool},
      {m::getConfig,
       {},
       [](const Value& v) {
         // Each key is paired with the Value member that tests its kind, so a string where a bool
         // belongs fails even when the key is present.
         return hasKinds(v, {{config::unitBits, &Value::isBool},
                             {config::iconMode, &Value::isString},
                             {config::menuBarStyle, &Value::isString}});
       }},
      {m::getToday, {}, isDayMap},
      {m::getUsage, Map{{arg::from, "2024-03-03"}, {arg::to, "2024-03-09"}},
       [](const Value& v) { return v.isList() && std::ranges::all_of(*v.asList(), isDayMap); }},
      {m::clearUsage, {}, isBool},
      {m::debugAddUsage, List{Map{{"day", "2024-03-01"}, {"wifiRx", 5}}}, [](const Value& v) { return v.isInt(); }},
      {m::getLaunchAtLogin, {}, isBool},
      {m::setLaunchAtLogin, Map{{arg::enabled, true}}, isBool},
      {m::getDeviceInfo,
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
      {m::getNativeLogs, {}, isString},
      {m::hasMobileData, {}, isBool},
      {m::getNetworkType, {}, isString},
      {m::isIgnoringBatteryOptimizations, {}, isBool},
      {m::openNotificationSettings, {}, isBool},
      {m::openBatterySettings, {}, isBool},
      {m::openAutostartSettings, {}, isBool},
      {m::shareText, Map{{arg::text, "Tavelin"}, {arg::anchor, anchor}}, isBool},
      {m::shareImage,
       Map{{arg::png, engine::Bytes{0x89, 'P', 'N', 'G'}},
           {arg::name, "card"},
           {arg::text, "t"},
           {arg::anchor, anchor}},
       isBool},
      // A host without an updater answers null; the App reads a map or nothing.
      {m::updaterState, {}, [](const Value& v) { return v.isNull() || v.isMap(); }},
      {m::checkForUpdates, {}, isBool},
      // Without a plan, its allowance of 0 alone.
      {m::getPlan, {}, [](const Value& v) { return v.isMap() && v["planBytes"].isInt(); }},
      {m::getPanel,
       {},
       [](const Value& v) {
         return hasKinds(v, {{meter_protocol::panel::available, &Value::isBool}});
       }},
  };
  return calls;
}

// The real host's services on the fakes, at a fixed time.
MeterPlugin::Services hostServices(FakeCounterPlatform& kernel, UsageStore& store, RecordingMenuBar& menuBar,
                                   engine::PreferencesStore& prefs) {
  // The services hold plain pointers and a reference to the fakes and own none of them, so the
  // caller must keep the fakes alive longer than the plugin.
  MeterPlugin::Services services;
  // Reads the fake's clock at each call, so a later change of kernel.now is seen; the date below
  // never moves.
  services.uptime = [&kernel] { return kernel.now; };
  // Noon on 9 March 2024 lies on the last day of the range that the table's getUsage row asks for,
  // 3 to 9 March.
  services.now = [] { return QDateTime(QDate(2024, 3, 9), QTime(12, 0)); };
  services.readCounters = TrafficCounters::readMac;
  services.store = &store;
  services.menuBar = &menuBar;
  services.prefs = &prefs;
  return services;
}

// Turns the asynchronous call into a blocking one by running the event loop until the reply
// arrives, for at most 2000 ms. A timeout is recorded as a failure and returned as an error reply,
// so the caller always gets a reply to inspect.
MethodReply ask(const engine::MethodChannel& channel, const char* method, Value args = {}) {
  std::optional<MethodReply> reply;
  channel.invokeMethod(method, std::move(args), [&](MethodReply r) { reply = std::move(r); });
  EXPECT_TRUE(runUntil([&] { return reply.has_value(); }, 2000)) << method;
  return reply.value_or(MethodReply::error("timeout", method));
}

// Sends every call of the table from the App's end and checks each reply.
void expectAnswersEveryCall(engine::BinaryMessenger& app) {
  const engine::MethodChannel channel(app, meter_protocol::methodChannel);
  for (const ProtocolCall& c : protocolCalls()) {
    // The arguments are copied from the row, which stays intact for the next host. The checks
    // below do not stop the loop, so one run names every method that fails.
    const MethodReply reply = ask(channel, c.method, c.args);
    EXPECT_TRUE(reply.isSuccess()) << c.method << ": " << reply.code << " " << reply.message;
    EXPECT_TRUE(c.rightShape(reply.value)) << c.method;
  }
}

TEST(MeterProtocol, TheTableSendsEveryCallOfTheApp) {
  // Sets ignore order and repeats, so the test fails only when a method is missing from the table
  // or unknown to the protocol.
  std::set<std::string> sent, protocol(meter_protocol::appCalls.begin(), meter_protocol::appCalls.end());
  for (const ProtocolCall& c : protocolCalls()) sent.insert(c.method);
  EXPECT_EQ(sent, protocol);
}

TEST(MeterProtocol, TheHostAnswersEveryCall) {
  QTemporaryDir dir;
  // A shared image is written under the temporary folder; keep it inside this test's own.
  const QByteArray tmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", dir.path().toUtf8());
  FakeCounterPlatform kernel;
  kernel.set("eth0", 2, {1000, 1000});
  engine::PreferencesStore prefs(dir.filePath("host.json"));
  UsageStore store(dir.filePath("usage.sqlite"));
  RecordingMenuBar menuBar;
  auto [host, app] = engine::BinaryMessenger::createPair();
  {
    // Declared after the store, preferences, menu bar and messengers it uses, and in a block of
    // its own, so it is destroyed before them and before TMPDIR is put back.
    MeterPlugin meter(*host, hostServices(kernel, store, menuBar, prefs));
    meter.start();
    expectAnswersEveryCall(*app);
  }
  // A null value means that the variable was not set, so it is removed again instead of being left
  // empty.
  if (tmp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", tmp);
}

// Once the App has asked whether the panel can show the item, the host tells it of every change of
// the answer, once per change; before that the App's first question gets the news.
TEST(MeterProtocol, TheHostTellsTheAppOfEachChangeOfThePanelOnceItAsked) {
  namespace panel = meter_protocol::panel;
  QTemporaryDir dir;
  FakeCounterPlatform kernel;
  engine::PreferencesStore prefs(dir.filePath("host.json"));
  UsageStore store(dir.filePath("usage.sqlite"));
  RecordingMenuBar menuBar;
  auto [host, app] = engine::BinaryMessenger::createPair();
  MeterPlugin meter(*host, hostServices(kernel, store, menuBar, prefs));
  meter.start();
  const engine::MethodChannel channel(*app, meter_protocol::methodChannel);
  std::vector<Value> told;
  // Keeps only the panel messages but answers every call with success, so other calls from the
  // host get a reply without disturbing the expected list.
  channel.setMethodCallHandler([&](const engine::MethodCall& call, engine::MethodResult result) {
    if (call.method == meter_protocol::hostCall::panel) told.push_back(call.arguments);
    result.success();
  });
  // Plays the menu bar: the new state is stored before the host's callback runs, so the host finds
  // it when it looks. Draining the events then delivers any message before the caller checks the
  // list.
  const auto panelChanges = [&](bool available) {
    menuBar.panel = available;
    ASSERT_TRUE(menuBar.panelChange);
    menuBar.panelChange();
    drainEvents();
  };

  panelChanges(false);
  EXPECT_TRUE(told.empty()) << "the App has not asked yet";
  // This answer of false becomes the state that later changes are compared with. The next false
  // therefore sends nothing, the first true sends one message, the repeated true none, and the
  // last false one more: two messages in all.
  EXPECT_EQ(ask(channel, meter_protocol::method::getPanel).value, Value(Map{{panel::available, false}}));
  panelChanges(false);
  EXPECT_TRUE(told.empty()) << "nothing changed";
  panelChanges(true);
  panelChanges(true);
  panelChanges(false);
  EXPECT_EQ(told, (std::vector<Value>{Map{{panel::available, true}}, Map{{panel::available, false}}}));
}

TEST(MeterProtocol, TheDemoFakeAnswersEveryCall) {
  auto [host, app] = engine::BinaryMessenger::createPair();
  // The fake needs only its end of the pair, with no services and no start call before it answers.
  FakeMeterPlugin meter(*host);
  expectAnswersEveryCall(*app);
}

}  // namespace
