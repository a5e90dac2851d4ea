#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/meter_channel.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "tests/support/event_loop.h"
#include "tests/support/live_event.h"

// The host's end of a real channel pipe, with the App's end attached to `MeterChannel`. Each method
// is answered as the test says; every call is recorded in order; methods without an answer get the
// not-implemented reply.
struct FakeHost {
  using Answer = std::function<void(const engine::Value& arguments, const engine::MethodResult& result)>;

  std::unique_ptr<engine::BinaryMessenger> host, app;
  std::vector<engine::MethodCall> calls;
  std::map<std::string, Answer> answers;
  std::optional<engine::EventSink> liveSink;
  int listens = 0, cancels = 0;

  FakeHost() {
    std::tie(host, app) = engine::BinaryMessenger::createPair();
    engine::MethodChannel(*host, MeterChannel::channelName)
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          calls.push_back(call);
          if (auto answer = answers.find(call.method); answer != answers.end())
            answer->second(call.arguments, result);
          else
            result.notImplemented();
        });
    engine::EventChannel(*host, LiveStream::channelName)
        .setStreamHandler({[this](const engine::Value&, engine::EventSink sink) {
                             ++listens;
                             liveSink = sink;
                             return std::optional<engine::MethodReply>();
                           },
                           [this](const engine::Value&) {
                             ++cancels;
                             liveSink.reset();
                             return std::optional<engine::MethodReply>();
                           }});
    MeterChannel::attach(*app);
  }
  ~FakeHost() { MeterChannel::detach(); }

  void reply(const std::string& method, engine::Value value) {
    answers[method] = [value](const engine::Value&, const engine::MethodResult& r) { r.success(value); };
  }
  void fail(const std::string& method) {
    answers[method] = [](const engine::Value&, const engine::MethodResult& r) { r.error("broken", "host failure"); };
  }

  // Streams one live event to the App, once it listens.
  void sendLive(double rx, double tx, const char* net = "wifi") {
    if (!runUntil([&] { return liveSink.has_value(); })) return;
    liveSink->success(liveEvent(rx, tx, net));
  }

  std::vector<std::string> methods() const {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.method);
    return names;
  }

  // A call from the host to the App; the App's reply.
  std::optional<engine::MethodReply> callApp(const std::string& method, engine::Value arguments = {}) {
    std::optional<engine::MethodReply> reply;
    engine::MethodChannel(*host, MeterChannel::channelName)
        .invokeMethod(method, std::move(arguments), [&](engine::MethodReply r) { reply = std::move(r); });
    runUntil([&] { return reply.has_value(); });
    return reply;
  }
};
