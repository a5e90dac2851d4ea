/*
 * Tests the App's side of the meter channel against a fake host at the other end of a real message
 * pipe. The first tests run the wrappers, which send a method and turn the reply, or its absence,
 * into a typed result. Later ones send calls from the host and check which callbacks they reach,
 * then follow the live samples. The attached host and the callbacks are static state: building a
 * FakeHost attaches it, destroying it detaches, and the fixture for host calls clears its
 * callbacks afterwards. Replies and samples need a running event loop, hence awaitTask and
 * runUntil.
 */
#include <gtest/gtest.h>

#include "app/core/error_hooks.h"
#include "tests/app/core/fake_host.h"
#include "tests/support/await_task.h"
#include "tests/support/live_event.h"

using engine::List;
using engine::Map;
using engine::Value;

namespace {

QString todayKey() { return QDate::currentDate().toString("yyyy-MM-dd"); }

// Turns the parsed struct back into the map a host would send, so a result can be compared
// directly with the reply it came from.
Value toValue(const DailyUsage& d) {
  return Map{
      {"day", d.day}, {"wifiRx", d.wifiRx}, {"wifiTx", d.wifiTx}, {"mobileRx", d.mobileRx}, {"mobileTx", d.mobileTx}};
}

Value toValue(const std::vector<DailyUsage>& days) {
  List list;
  for (const auto& d : days) list.push_back(toValue(d));
  return list;
}

// The other three counters differ from one another, so a mix-up between fields would show.
Value dayMap(const char* day, int wifiRx) {
  return Map{{"day", day}, {"wifiRx", wifiRx}, {"wifiTx", 2}, {"mobileRx", 3}, {"mobileTx", 4}};
}

// One wrapper, run to completion, with its result as a channel value so that rows compare alike.
struct Wrapper {
  const char* name;
  const char* method;
  // Blocks until the wrapper's task is done.
  std::function<Value()> run;
};

// The arguments used here are repeated as expected arguments in the Row table further down, so the
// two have to change together. The name links a row to that table and to fallbacks().
std::vector<Wrapper> wrappers() {
  return {
      {"start", "startMeter", [] { return Value(awaitTask(MeterChannel::start())); }},
      {"isRunning", "isMeterRunning", [] { return Value(awaitTask(MeterChannel::isRunning())); }},
      {"today", "getToday", [] { return toValue(awaitTask(MeterChannel::today())); }},
      {"usage", "getUsage",
       [] { return toValue(awaitTask(MeterChannel::usage(QDate(2024, 3, 1), QDate(2024, 3, 2)))); }},
      {"launchAtLogin", "getLaunchAtLogin", [] { return Value(awaitTask(MeterChannel::launchAtLogin())); }},
      {"setLaunchAtLogin", "setLaunchAtLogin", [] { return Value(awaitTask(MeterChannel::setLaunchAtLogin(true))); }},
      {"deviceInfo", "getDeviceInfo", [] { return Value(awaitTask(MeterChannel::deviceInfo())); }},
      {"nativeLogs", "getNativeLogs", [] { return Value(awaitTask(MeterChannel::nativeLogs())); }},
      {"hasMobileData", "hasMobileData", [] { return Value(awaitTask(MeterChannel::hasMobileData())); }},
      {"networkType", "getNetworkType", [] { return Value(awaitTask(MeterChannel::networkType())); }},
      {"panelAvailable", "getPanel", [] { return Value(awaitTask(MeterChannel::panelAvailable())); }},
      {"shareText", "shareText", [] { return Value(awaitTask(MeterChannel::shareText("hi", QRectF(1, 2, 30, 40)))); }},
      {"shareImage", "shareImage",
       [] {
         // The missing anchor is left out of the arguments altogether; the text call above sends
         // its rectangle as a list of four numbers.
         return Value(awaitTask(MeterChannel::shareImage("PNG", std::nullopt, "card.png", "text", "Share result")));
       }},
      {"updaterState", "updaterState",
       [] {
         // An empty optional becomes a null value, which keeps "no state" apart from an empty map.
         auto state = awaitTask(MeterChannel::updaterState());
         return state ? Value(*state) : Value();
       }},
  };
}

// What each wrapper yields when the host gives no usable answer.
const std::map<std::string, Value>& fallbacks() {
  static const std::map<std::string, Value> values{
      {"start", false},
      {"isRunning", false},
      {"today", Map{{"day", todayKey()}, {"wifiRx", 0}, {"wifiTx", 0}, {"mobileRx", 0}, {"mobileTx", 0}}},
      {"usage", List{}},
      {"launchAtLogin", false},
      {"setLaunchAtLogin", false},
      {"deviceInfo", Map{}},
      {"nativeLogs", ""},
      {"hasMobileData", false},
      {"networkType", "other"},
      {"panelAvailable", true},  // no warning without an answer
      {"shareText", false},
      {"shareImage", false},
      {"updaterState", Value()},
  };
  return values;
}

}  // namespace

TEST(MeterChannelFallbacks, EveryWrapperFallsBackWhenTheHostGivesNoAnswer) {
  // Three ways to get no answer: no host is attached, the host replies that the method is not
  // implemented, or it replies with an error.
  enum class Host { absent, withoutHandler, failing };
  for (Host mode : {Host::absent, Host::withoutHandler, Host::failing}) {
    // Built anew for each mode. It is destroyed at the end of the round, which detaches it before
    // the next mode begins.
    std::optional<FakeHost> host;
    if (mode != Host::absent) host.emplace();
    for (const Wrapper& w : wrappers()) {
      if (mode == Host::failing) host->fail(w.method);
      SCOPED_TRACE(std::string(w.name) + " with host mode " + std::to_string(int(mode)));
      EXPECT_EQ(w.run(), fallbacks().at(w.name));
    }
    if (host) {
      // One call per wrapper: neither an error nor a not-implemented reply makes a wrapper try
      // again.
      EXPECT_EQ(host->calls.size(), wrappers().size());
    }
  }
}

TEST(MeterChannelCalls, EachWrapperSendsItsMethodAndArgumentsAndReturnsTheReply) {
  struct Row {
    const char* wrapper;
    Value reply;
    Value expectedArguments;
    Value expectedResult;
  };
  // Holds a text, a number and a flag, to show that values of different kinds come through
  // unchanged.
  const Map device{{"manufacturer", "Tux"}, {"appBuild", 7}, {"meterRunning", true}};
  const std::vector<Row> rows{
      {"start", true, {}, true},
      {"isRunning", true, {}, true},
      {"today", dayMap("2024-03-02", 1), {}, dayMap("2024-03-02", 1)},
      {"usage", List{dayMap("2024-03-01", 5), dayMap("2024-03-02", 6)},
       Map{{"from", "2024-03-01"}, {"to", "2024-03-02"}}, List{dayMap("2024-03-01", 5), dayMap("2024-03-02", 6)}},
      {"launchAtLogin", true, {}, true},
      {"setLaunchAtLogin", true, Map{{"enabled", true}}, true},
      {"deviceInfo", device, {}, device},
      {"nativeLogs", "one\ntwo", {}, "one\ntwo"},
      {"hasMobileData", true, {}, true},
      {"networkType", "wifi", {}, "wifi"},
      {"panelAvailable", Map{{"available", false}}, {}, false},
      {"shareText", true,
       Map{{"text", "hi"}, {"subject", "Tavelin"}, {"title", "Share Tavelin"}, {"anchor", List{1.0, 2.0, 30.0, 40.0}}},
       true},
      {"shareImage", true,
       Map{{"png", engine::Bytes{'P', 'N', 'G'}}, {"name", "card.png"}, {"text", "text"}, {"title", "Share result"}},
       true},
      {"updaterState", Map{{"canCheck", true}}, {}, Map{{"canCheck", true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wrapper);
    // A new host for each row, so that its first recorded call belongs to the wrapper under test.
    FakeHost host;
    // Kept in a variable because w below refers to an element of it.
    const auto all = wrappers();
    const Wrapper& w =
        *std::find_if(all.begin(), all.end(), [&](const Wrapper& w) { return w.name == std::string(row.wrapper); });
    host.reply(w.method, row.reply);
    EXPECT_EQ(w.run(), row.expectedResult);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].method, w.method);
    EXPECT_EQ(host.calls[0].arguments, row.expectedArguments);
  }
}

TEST(MeterChannelCalls, CallsWhoseReplyIsIgnoredSendTheirMethod) {
  FakeHost host;
  for (const char* method : {"stopMeter", "setConfig", "checkForUpdates"}) host.reply(method, true);
  const Map config{{"unitBits", true}};
  awaitTask(MeterChannel::stop());
  awaitTask(MeterChannel::setConfig(config));
  awaitTask(MeterChannel::checkForUpdates());
  EXPECT_EQ(host.methods(), (std::vector<std::string>{"stopMeter", "setConfig", "checkForUpdates"}));
  // The calls were awaited one after another, so the second one recorded is setConfig.
  EXPECT_EQ(host.calls[1].arguments, Value(config));
}

// The user is told whether the reset happened: only the host's "true" counts as done.
TEST(MeterChannelCalls, ClearUsageGivesTheReasonItFailed) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> answer;
    // Empty means that the reset is confirmed; otherwise it is the text for the user.
    std::optional<QString> failure;
  };
  const Case cases[] = {
      {"confirmed", [](FakeHost& h) { h.reply("clearUsage", true); }, std::nullopt},
      {"host error",
       [](FakeHost& h) {
         // The reason given to the user is the message of the error, not its code.
         h.answers["clearUsage"] = [](const Value&, const engine::MethodResult& r) {
           r.error("clear-failed", "database is locked");
         };
       },
       QStringLiteral("database is locked")},
      {"not confirmed", [](FakeHost& h) { h.reply("clearUsage", false); }, QStringLiteral("the meter did not answer")},
      {"not implemented", [](FakeHost&) {}, QStringLiteral("the meter did not answer")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    c.answer(host);
    EXPECT_EQ(awaitTask(MeterChannel::clearUsage()), c.failure);
    EXPECT_EQ(host.methods(), std::vector<std::string>{"clearUsage"});
  }
  // The hosts of the loop are gone by now, so this call has nobody to answer it.
  EXPECT_EQ(awaitTask(MeterChannel::clearUsage()), QStringLiteral("the meter did not answer")) << "without a host";
}

TEST(MeterChannelCalls, MalformedUsageRepliesReachTheCaller) {
  FakeHost host;
  // Each bad map starts as a valid day and breaks one thing: a counter is missing, a counter is
  // text, or the day is a number.
  Map missing = *dayMap("2024-03-02", 1).asMap();
  missing.erase("mobileTx");
  Map textCounter = *dayMap("2024-03-02", 1).asMap();
  textCounter.set("wifiRx", "12");
  Map numericDay = *dayMap("2024-03-02", 1).asMap();
  numericDay.set("day", 20240302);
  for (const Value& reply : {Value(missing), Value(textCounter), Value(numericDay), Value(List{})}) {
    host.reply("getToday", reply);
    // Unlike a missing answer, which gives a day of zeros, a reply that cannot be read is thrown
    // to the caller.
    EXPECT_THROW(awaitTask(MeterChannel::today()), MalformedReply);
  }
  // One bad entry spoils the whole list: the first reply begins with a valid day and is still
  // refused.
  for (const Value& reply : {Value(List{dayMap("2024-03-01", 1), "day"}), Value("list"), Value(List{missing})}) {
    host.reply("getUsage", reply);
    EXPECT_THROW(awaitTask(MeterChannel::usage(QDate(2024, 3, 1), QDate(2024, 3, 1))), MalformedReply);
  }
}

TEST(MeterChannelCalls, RepliesOfTheWrongKindGiveTheNeutralValue) {
  FakeHost host;
  // For these methods a reply of the wrong kind gives the same value as no answer, and nothing is
  // thrown.
  host.reply("isMeterRunning", "yes");
  host.reply("getNetworkType", 3);
  host.reply("getDeviceInfo", List{1, 2});
  host.reply("updaterState", "idle");
  EXPECT_FALSE(awaitTask(MeterChannel::isRunning()));
  // The panel counts as missing when "available" is the boolean false inside a map. A bare false,
  // a text or another key leaves the answer at true.
  for (const Value& panel : {Value(false), Value(Map{{"available", "no"}}), Value(Map{{"shown", false}})}) {
    host.reply("getPanel", panel);
    EXPECT_TRUE(awaitTask(MeterChannel::panelAvailable()));
  }
  EXPECT_EQ(awaitTask(MeterChannel::networkType()), "other");
  EXPECT_TRUE(awaitTask(MeterChannel::deviceInfo()).empty());
  EXPECT_FALSE(awaitTask(MeterChannel::updaterState()));
}

TEST(MeterChannelCalls, CountersSentAsDoublesAreTruncated) {
  FakeHost host;
  host.reply("getToday",
             Map{{"day", "2024-03-02"}, {"wifiRx", 12.9}, {"wifiTx", 0}, {"mobileRx", 1e3}, {"mobileTx", 4}});
  // Fractions are cut off, not rounded: 12.9 becomes 12. With 1e3 read as 1000, the total is 12 +
  // 0 + 1000 + 4 = 1016.
  const DailyUsage today = awaitTask(MeterChannel::today());
  EXPECT_EQ(today.wifiRx, 12);
  EXPECT_EQ(today.mobileRx, 1000);
  EXPECT_EQ(today.total(), 1016);
}

TEST(MeterChannelCalls, HasMobileDataAsksTheHostOnceAndSharesTheAnswer) {
  FakeHost host;
  std::optional<engine::MethodResult> pending;
  // Keeps the result object instead of answering, so that the second question comes while the
  // first is still open.
  host.answers["hasMobileData"] = [&](const Value&, const engine::MethodResult& r) { pending = r; };
  std::vector<bool> answers;
  // The lambda has to outlive the tasks it starts: its captures live in the closure object, not in
  // the coroutine, so a temporary lambda would leave them dangling after the first suspension.
  auto collect = [&]() -> QCoro::Task<> { answers.push_back(co_await MeterChannel::hasMobileData()); };
  ErrorHooks::spawn(collect());
  ErrorHooks::spawn(collect());
  ASSERT_TRUE(runUntil([&] { return pending.has_value(); }));
  pending->success(true);
  ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
  // Asked after the reply has come, this third question is answered without another call, as the
  // count below shows.
  EXPECT_TRUE(awaitTask(MeterChannel::hasMobileData()));
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_EQ(host.calls.size(), 1u);
}

// Records what the App's callbacks receive when the host calls. The host member is built before
// SetUp runs, so the App is already attached when it starts to listen.
struct HostCalls : ::testing::Test {
  FakeHost host;
  std::vector<std::pair<QString, std::int64_t>> commands;
  std::vector<Map> configs, updates;
  std::vector<bool> panels;

  void SetUp() override {
    MeterChannel::onCommand = [this](const QString& name, std::int64_t arg) { commands.emplace_back(name, arg); };
    MeterChannel::onConfig = [this](const Map& change) { configs.push_back(change); };
    MeterChannel::onUpdater = [this](const Map& state) { updates.push_back(state); };
    MeterChannel::onPanel = [this](bool available) { panels.push_back(available); };
    MeterChannel::_listenToNative();
  }
  void TearDown() override {
    // The callbacks are static and capture this fixture, so they must be cleared before it is
    // destroyed.
    MeterChannel::onCommand = nullptr;
    MeterChannel::onConfig = nullptr;
    MeterChannel::onUpdater = nullptr;
    MeterChannel::onPanel = nullptr;
  }

  void expectNullReply(const std::string& method, Value arguments = {}) {
    // callApp gives an empty optional when no reply came in time, which is a different failure
    // from a reply that holds null.
    auto reply = host.callApp(method, std::move(arguments));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->isSuccess()) << method;
    EXPECT_TRUE(reply->value.isNull()) << method;
  }
};

TEST_F(HostCalls, EachCallReachesItsReceiverAndGetsANullReply) {
  expectNullReply("command", Map{{"name", "page"}, {"arg", 2}});
  expectNullReply("command", Map{{"name", "runTest"}});
  // A name that is not text, and a command without arguments, are answered but not passed on.
  expectNullReply("command", Map{{"name", 5}, {"arg", 1}});
  expectNullReply("command");
  expectNullReply("meterConfig", Map{{"menuBarStyle", "classic"}});
  expectNullReply("meterConfig", "not a map");
  expectNullReply("updater", Map{{"canCheck", true}});
  expectNullReply("panel", Map{{"available", false}});
  expectNullReply("panel", Map{{"available", 1}});
  expectNullReply("panel", true);
  // An unknown method gets the same null success, not a not-implemented reply.
  expectNullReply("somethingElse", Map{{"name", "runTest"}});

  // "runTest" came without an argument and so arrives with 0.
  EXPECT_EQ(commands, (std::vector<std::pair<QString, std::int64_t>>{{"page", 2}, {"runTest", 0}}));
  // The config call whose argument was no map still reaches its receiver, as an empty map.
  EXPECT_EQ(configs, (std::vector<Map>{Map{{"menuBarStyle", "classic"}}, Map{}}));
  EXPECT_EQ(updates, (std::vector<Map>{Map{{"canCheck", true}}}));
  EXPECT_EQ(panels, std::vector<bool>{false}) << "a malformed call is dropped";
}

TEST_F(HostCalls, CallsWithoutAReceiverStillGetANullReply) {
  // Takes away the receivers from SetUp, so the calls below arrive with nobody to take them.
  MeterChannel::onCommand = nullptr;
  MeterChannel::onConfig = nullptr;
  MeterChannel::onUpdater = nullptr;
  MeterChannel::onPanel = nullptr;
  expectNullReply("command", Map{{"name", "runTest"}});
  expectNullReply("meterConfig", Map{{"unitBits", true}});
  expectNullReply("updater", Map{});
  expectNullReply("panel", Map{{"available", true}});
  EXPECT_TRUE(commands.empty());
}

TEST_F(HostCalls, CommandsBeforeTheFirstReceiverAreHeldForItAndDroppedAfterItLeft) {
  MeterChannel::onCommand = nullptr;
  expectNullReply("command", Map{{"name", "runTest"}});
  expectNullReply("command", Map{{"name", "page"}, {"arg", 2}});
  EXPECT_TRUE(commands.empty());
  // Setting the receiver hands over the held commands within this call, in the order they came;
  // the check below runs no events first.
  MeterChannel::setCommandReceiver([this](const QString& name, std::int64_t arg) { commands.emplace_back(name, arg); });
  EXPECT_EQ(commands, (std::vector<std::pair<QString, std::int64_t>>{{"runTest", 0}, {"page", 2}}));

  // From here on a receiver has existed and left. The next command is not held, so the count stays
  // at two when a new receiver comes.
  MeterChannel::setCommandReceiver(nullptr);
  expectNullReply("command", Map{{"name", "settings"}});
  MeterChannel::setCommandReceiver([this](const QString& name, std::int64_t arg) { commands.emplace_back(name, arg); });
  EXPECT_EQ(commands.size(), 2u);
}

TEST_F(HostCalls, AReceiverThatThrowsIsReportedAndTheHostStillGetsItsReply) {
  std::vector<QString> reported;
  // The error callback is static as well, so it is put back before the test ends.
  const auto previous = ErrorHooks::onUncaughtError;
  ErrorHooks::onUncaughtError = [&](const QString& error, const QString&) {
    reported.push_back(error);
    return true;
  };
  // The exception must not cost the host its reply: it goes to the error callback, and the call
  // still ends with null.
  MeterChannel::onCommand = [](const QString&, std::int64_t) { throw std::runtime_error("shell is gone"); };
  expectNullReply("command", Map{{"name", "runTest"}});
  ErrorHooks::onUncaughtError = previous;
  EXPECT_EQ(reported, std::vector<QString>{"shell is gone"});
}

TEST_F(HostCalls, TheHandlerFollowsANewlyAttachedHost) {
  // Building a second host attaches the App to it. The receivers follow without another
  // _listenToNative() call, and a call from the first host still gets a null reply.
  FakeHost second;
  expectNullReply("command", Map{{"name", "settings"}});
  auto reply = second.callApp("command", Map{{"name", "checkUpdates"}});
  ASSERT_TRUE(reply && reply->isSuccess());
  EXPECT_EQ(commands.back().first, "checkUpdates");
}

struct LiveStreamTest : ::testing::Test {
  FakeHost host;

  void send(const Value& e) {
    // The sink exists once the App's request to listen has reached the host, so tests wait for it
    // before they send.
    ASSERT_TRUE(host.liveSink);
    host.liveSink->success(e);
  }
};

TEST_F(LiveStreamTest, ListenersShareOneHostSubscriptionThatEndsWithTheLast) {
  std::vector<double> first, second;
  LiveSubscription a = MeterChannel::liveStream().listen([&](const LiveSample& s) { first.push_back(s.rx); });
  LiveSubscription b = MeterChannel::liveStream().listen([&](const LiveSample& s) { second.push_back(s.rx); });
  // Both listeners are registered by now, and the host has been asked once for the two of them.
  ASSERT_TRUE(runUntil([&] { return host.liveSink.has_value(); }));
  send(liveEvent(100, 2.5));
  ASSERT_TRUE(runUntil([&] { return second.size() == 1; }));

  a.cancel();
  send(liveEvent(200, 2.5));
  ASSERT_TRUE(runUntil([&] { return second.size() == 2; }));
  // The remaining listener has received another sample by now, and the first one's leaving has not
  // ended the host's stream.
  EXPECT_EQ(host.cancels, 0);

  b.cancel();
  ASSERT_TRUE(runUntil([&] { return host.cancels == 1; }));
  EXPECT_EQ(first, std::vector<double>{100});
  EXPECT_EQ(second, (std::vector<double>{100, 200}));
  EXPECT_EQ(host.listens, 1);
  // With no listeners left the subscription is over, and a new listener makes the host start
  // again, as listens reaching 2 shows.
  EXPECT_EQ(MeterChannel::liveStream().listenerCount(), 0u);

  {
    // The end of this block destroys the subscription, which cancels it just as cancel() would.
    LiveSubscription again = MeterChannel::liveStream().listen([](const LiveSample&) {});
    ASSERT_TRUE(runUntil([&] { return host.listens == 2; }));
  }
  EXPECT_TRUE(runUntil([&] { return host.cancels == 2; }));
}

TEST_F(LiveStreamTest, SamplesAreConvertedAndBadEventsBecomeErrors) {
  std::vector<LiveSample> samples;
  std::vector<QString> errors;
  LiveSubscription sub = MeterChannel::liveStream().listen([&](const LiveSample& s) { samples.push_back(s); },
                                                           [&](const QString& e) { errors.push_back(e); });
  ASSERT_TRUE(runUntil([&] { return host.liveSink.has_value(); }));
  // Whole numbers are accepted for rates and converted to double.
  send(Map{{"rx", std::int64_t{1500}}, {"tx", 0.5}, {"net", "ethernet"}, {"ts", 1.0}});
  send(Map{{"rx", 1.0}, {"tx", 0.5}, {"net", "wifi"}});  // no time stamp
  send(Map{{"rx", "1"}, {"tx", 0.5}, {"net", "wifi"}, {"ts", 1}});
  send(Map{{"rx", 1.0}, {"tx", 0.5}, {"net", 1}, {"ts", 1}});
  host.liveSink->error("meter", "counters unreadable");
  // Three unreadable events and the host's own error make four. A bad event does not end the
  // stream, since the later ones still arrive.
  ASSERT_TRUE(runUntil([&] { return errors.size() == 4; }));
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].rx, 1500.0);
  EXPECT_EQ(samples[0].tx, 0.5);
  EXPECT_EQ(samples[0].net, "ethernet");
  EXPECT_TRUE(errors[3].contains("counters unreadable"));
}

TEST_F(LiveStreamTest, AListenerMayCancelAnotherWhileSamplesAreHandedOut) {
  int laterSamples = 0;
  // Declared first so that the other listener can refer to it, but filled last, so it stands
  // behind that listener when a sample is handed out.
  LiveSubscription later;
  LiveSubscription first = MeterChannel::liveStream().listen([&](const LiveSample&) { later.cancel(); });
  later = MeterChannel::liveStream().listen([&](const LiveSample&) { ++laterSamples; });
  ASSERT_TRUE(runUntil([&] { return host.liveSink.has_value(); }));
  send(liveEvent(1, 2.5));
  // Gives a wrongly delivered sample the time to arrive before the count is checked.
  drainEvents();
  EXPECT_EQ(laterSamples, 0);
  EXPECT_FALSE(later.active());
  EXPECT_TRUE(first.active());
}

TEST(MeterChannelFlags, TrayIsAlwaysShownAndTaskbarNever) {
  EXPECT_TRUE(MeterChannel::trayShown().value());
  EXPECT_FALSE(MeterChannel::taskbarShown().value());
  EXPECT_EQ(MeterChannel::meterPlace, "panel");
}

TEST_F(LiveStreamTest, ListenersMoveToANewlyAttachedHost) {
  std::vector<double> rates;
  LiveSubscription sub = MeterChannel::liveStream().listen([&](const LiveSample& s) { rates.push_back(s.rx); });
  ASSERT_TRUE(runUntil([&] { return host.liveSink.has_value(); }));
  FakeHost second;
  // The running subscription moves over by itself: the new host is asked to listen and the old one
  // is told to cancel. The sample that follows reaches the same listener.
  ASSERT_TRUE(runUntil([&] { return second.liveSink.has_value() && host.cancels == 1; }));
  second.liveSink->success(liveEvent(7, 2.5));
  ASSERT_TRUE(runUntil([&] { return rates.size() == 1; }));
  EXPECT_EQ(rates[0], 7.0);
}
