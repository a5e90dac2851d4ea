/*
 * Drives method and event channels over an in-process messenger pair, one end playing the host and
 * the other the app. Channels on the two ends meet by name, and what is sent travels through the
 * event loop, so a test must run that loop until the awaited result shows up before checking it.
 * Handlers, replies and events are expected on the main thread, whichever thread did the sending.
 * The later tests cover how a stream starts, is refused, ends, is cancelled and is replaced.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "tests/support/event_loop.h"
#include "tests/support/live_event.h"

using namespace engine;

namespace {

// Both suites below are aliases of this fixture. Each test gets a new pair, so a handler set under
// a name such as "c" cannot answer calls made in another test.
struct Pipe : ::testing::Test {
  std::unique_ptr<BinaryMessenger> host, app;
  void SetUp() override { std::tie(host, app) = BinaryMessenger::createPair(); }
};

// Turns the asynchronous reply into a return value by running the event loop until the callback
// has filled it. An empty result means that the wait ended without any reply, which differs from a
// reply of kind notImplemented.
std::optional<MethodReply> callAndWait(const MethodChannel& channel, const std::string& method, Value args = {}) {
  std::optional<MethodReply> reply;
  channel.invokeMethod(method, std::move(args), [&](MethodReply r) { reply = std::move(r); });
  runUntil([&] { return reply.has_value(); });
  return reply;
}

}  // namespace

using MethodChannelTest = Pipe;

TEST_F(MethodChannelTest, CallWithoutHandlerIsNotImplemented) {
  // Nobody listens on the host end, yet the call is answered instead of being left open.
  auto reply = callAndWait(MethodChannel(*app, "qor/meter"), "getToday");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, MethodReply::Kind::notImplemented);
}

TEST_F(MethodChannelTest, RepliesOfEveryKindArrive) {
  MethodChannel hostSide(*host, "qor/meter");
  hostSide.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
    if (call.method == "echo")
      result.success(call.arguments);
    else if (call.method == "fail")
      result.error("broken", "it broke", 7);
    else if (call.method == "drop")
      return;
    else
      result.notImplemented();
  });
  MethodChannel appSide(*app, "qor/meter");
  Value args = Map{{"from", "2024-01-01"}, {"n", 3}};

  auto echo = callAndWait(appSide, "echo", args);
  ASSERT_TRUE(echo);
  EXPECT_TRUE(echo->isSuccess());
  EXPECT_EQ(echo->value, args);

  auto fail = callAndWait(appSide, "fail");
  ASSERT_TRUE(fail);
  EXPECT_EQ(fail->kind, MethodReply::Kind::error);
  EXPECT_EQ(fail->code, "broken");
  EXPECT_EQ(fail->message, "it broke");
  // The third argument of error() travels in value, the same field that holds the result of a
  // success.
  EXPECT_EQ(fail->value, Value(7));

  // The handler returns without using its result. Once the last copy of that result is gone the
  // caller gets an error reply, so a forgotten answer does not leave it waiting.
  auto dropped = callAndWait(appSide, "drop");
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->code, "no-reply");

  auto unknown = callAndWait(appSide, "nope");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->kind, MethodReply::Kind::notImplemented);
}

TEST_F(MethodChannelTest, CallsGoBothWaysOnOneName) {
  // Each end keeps its own handler under the shared name, and a call goes to the handler of the
  // opposite end: the app reads "from host", the host reads null.
  MethodChannel hostSide(*host, "qor/meter"), appSide(*app, "qor/meter");
  hostSide.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success("from host"); });
  appSide.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(Value()); });
  EXPECT_EQ(callAndWait(appSide, "x")->value, Value("from host"));
  EXPECT_EQ(callAndWait(hostSide, "command")->value, Value());
}

TEST_F(MethodChannelTest, HandlerAndReplyRunAfterTheCallReturns) {
  bool handled = false, replied = false;
  // The channel object is a temporary, but the handler set through it stays registered on the
  // messenger after this statement.
  MethodChannel(*host, "c").setMethodCallHandler([&](const MethodCall&, MethodResult r) {
    handled = true;
    r.success(true);
  });
  MethodChannel(*app, "c").invokeMethod("x", {}, [&](MethodReply) { replied = true; });
  // The event loop has not run since the call, so both flags must still be false. Direct delivery
  // would run the callback before invokeMethod returned, while the caller might still be in the
  // middle of its own work.
  EXPECT_FALSE(handled);
  EXPECT_FALSE(replied);
  EXPECT_TRUE(runUntil([&] { return replied; }));
}

TEST_F(MethodChannelTest, MalformedCallBytesGetAnError) {
  MethodChannel(*host, "c").setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(true); });
  std::optional<MethodReply> reply;
  // Goes past the encoder to send raw bytes. The leading 5 is the length of the method name,
  // "garba", which leaves "ge" where an encoded argument should begin. The handler would answer
  // true, so the error code shows that it was not asked.
  app->send("c", QByteArray("\x05garbage", 8),
            [&](const QByteArray& bytes) { reply = StandardCodec::decodeReply(bytes); });
  ASSERT_TRUE(runUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->code, "malformed-call");
}

TEST_F(MethodChannelTest, SendFromWorkerThreadArrivesOnMainThread) {
  QThread* mainThread = QThread::currentThread();
  QThread* handledOn = nullptr;
  QThread* repliedOn = nullptr;
  MethodChannel(*host, "c").setMethodCallHandler([&](const MethodCall&, MethodResult r) {
    handledOn = QThread::currentThread();
    r.success(1);
  });
  MethodChannel appSide(*app, "c");
  std::unique_ptr<QThread> worker(QThread::create(
      [&] { appSide.invokeMethod("x", {}, [&](MethodReply) { repliedOn = QThread::currentThread(); }); }));
  worker->start();
  ASSERT_TRUE(runUntil([&] { return repliedOn != nullptr; }));
  // The reply can come in before the thread has wound down, and a QThread must not be destroyed
  // while it is still running.
  worker->wait();
  EXPECT_EQ(handledOn, mainThread);
  EXPECT_EQ(repliedOn, mainThread);
}

TEST_F(MethodChannelTest, ReplyFromWorkerThreadArrivesOnMainThread) {
  std::unique_ptr<QThread> worker;
  MethodChannel(*host, "c").setMethodCallHandler([&](const MethodCall&, MethodResult r) {
    // The lambda takes its own copy of the result, so the handler's return does not count as
    // dropping the call. The copy in the worker gives the answer later.
    worker.reset(QThread::create([r] { r.success("late"); }));
    worker->start();
  });
  QThread* repliedOn = nullptr;
  MethodChannel(*app, "c").invokeMethod("x", {}, [&](MethodReply reply) {
    EXPECT_EQ(reply.value, Value("late"));
    repliedOn = QThread::currentThread();
  });
  ASSERT_TRUE(runUntil([&] { return repliedOn != nullptr; }));
  worker->wait();
  EXPECT_EQ(repliedOn, QThread::currentThread());
}

using EventChannelTest = Pipe;

TEST_F(EventChannelTest, ListenReceivesEventsUntilCancel) {
  std::optional<EventSink> sink;
  int listens = 0, cancels = 0;
  EventChannel(*host, "qor/live")
      .setStreamHandler({
          [&](const Value&, EventSink s) -> std::optional<MethodReply> {
            ++listens;
            sink = s;
            // An empty optional accepts the listener; returning a MethodReply would refuse it.
            return std::nullopt;
          },
          [&](const Value&) -> std::optional<MethodReply> {
            ++cancels;
            return std::nullopt;
          },
      });
  std::vector<Value> events;
  auto subscription = EventChannel(*app, "qor/live").listen({}, [&](const Value& e) { events.push_back(e); });
  // The listen request itself crosses the event loop, so the host has no sink to send on until the
  // loop has run.
  ASSERT_TRUE(runUntil([&] { return sink.has_value(); }));
  sink->success(liveEvent(1.5, 2.0, "wifi", 1));
  sink->success(2);
  ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events[0]["net"], Value("wifi"));

  subscription.cancel();
  ASSERT_TRUE(runUntil([&] { return cancels == 1; }));
  // The host may hold on to a sink after the cancel. It then reports itself inactive, and what is
  // sent on it goes nowhere.
  EXPECT_FALSE(sink->active());
  sink->success(3);
  // Gives a stray third event the chance to arrive; without this the count of 2 would prove
  // nothing.
  drainEvents();
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(listens, 1);
}

TEST_F(EventChannelTest, ErrorsEndOfStreamAndRefusedListen) {
  std::optional<EventSink> sink;
  bool refuse = false;
  EventChannel(*host, "s").setStreamHandler({[&](const Value&, EventSink s) -> std::optional<MethodReply> {
    if (refuse) return MethodReply::error("busy", "no listeners now");
    sink = s;
    return std::nullopt;
  }});
  std::vector<std::string> seen;
  auto subscription = EventChannel(*app, "s").listen(
      {}, [&](const Value&) { seen.push_back("event"); },
      [&](const MethodReply& e) { seen.push_back("error " + e.code); }, [&] { seen.push_back("done"); });
  ASSERT_TRUE(runUntil([&] { return sink.has_value(); }));
  sink->error("flaky", "lost a tick");
  sink->endOfStream();
  // An error does not close the stream: the end of stream sent after it still arrives, and in that
  // order. The end is what leaves the subscription inactive.
  ASSERT_TRUE(runUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"error flaky", "done"}));
  EXPECT_FALSE(subscription.active());

  refuse = true;
  std::string refused;
  // A refusal comes through the same callback as an error on a running stream, even though the
  // returned subscription is discarded at once.
  EventChannel(*app, "s").listen({}, {}, [&](const MethodReply& e) { refused = e.code; });
  EXPECT_TRUE(runUntil([&] { return refused == "busy"; }));
}

TEST_F(EventChannelTest, EventsFromWorkerThreadArriveOnMainThread) {
  std::optional<EventSink> sink;
  EventChannel(*host, "s").setStreamHandler({[&](const Value&, EventSink s) -> std::optional<MethodReply> {
    sink = s;
    return std::nullopt;
  }});
  QThread* deliveredOn = nullptr;
  auto subscription = EventChannel(*app, "s").listen({}, [&](const Value&) { deliveredOn = QThread::currentThread(); });
  ASSERT_TRUE(runUntil([&] { return sink.has_value(); }));
  // The sink is used off the main thread here, while the callback must still run on the thread
  // that runs the event loop.
  std::unique_ptr<QThread> worker(QThread::create([&] { sink->success(1); }));
  worker->start();
  ASSERT_TRUE(runUntil([&] { return deliveredOn != nullptr; }));
  worker->wait();
  EXPECT_EQ(deliveredOn, QThread::currentThread());
}

TEST_F(EventChannelTest, NewListenReplacesOldSubscription) {
  std::vector<EventSink> sinks;
  int cancels = 0;
  EventChannel(*host, "s")
      .setStreamHandler({[&](const Value&, EventSink s) -> std::optional<MethodReply> {
                           sinks.push_back(s);
                           return std::nullopt;
                         },
                         [&](const Value&) -> std::optional<MethodReply> {
                           ++cancels;
                           return std::nullopt;
                         }});
  int first = 0, second = 0;
  auto a = EventChannel(*app, "s").listen({}, [&](const Value&) { ++first; });
  auto b = EventChannel(*app, "s").listen({}, [&](const Value&) { ++second; });
  ASSERT_TRUE(runUntil([&] { return sinks.size() == 2; }));
  // The second listen shuts off the first sink without calling the cancel handler, which is why
  // cancels is still 0 at the end.
  EXPECT_FALSE(sinks[0].active());
  sinks[1].success(1);
  ASSERT_TRUE(runUntil([&] { return second == 1; }));
  a.cancel();  // stale: must neither stop the new subscription nor cancel the stream
  sinks[1].success(2);
  ASSERT_TRUE(runUntil([&] { return second == 2; }));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(cancels, 0);
}
