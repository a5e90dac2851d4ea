#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "binary_messenger.h"
#include "standard_codec.h"

namespace engine {

// The answer to one incoming call. Copies share one answer: the first of success, error or
// notImplemented wins. A call whose every copy is dropped unanswered gets the error "no-reply",
// so the caller never waits forever.
class MethodResult {
 public:
  explicit MethodResult(BinaryMessenger::Reply reply);

  void success(Value value = {}) const;
  void error(std::string code, std::string message, Value details = {}) const;
  void notImplemented() const;

 private:
  struct State;
  std::shared_ptr<State> state;
};

// Calls in both directions over one named channel, every value encoded with `StandardCodec`.
// Replies arrive on the main thread, always after `invokeMethod` has returned.
class MethodChannel {
 public:
  using Handler = std::function<void(const MethodCall& call, MethodResult result)>;
  using ReplyCallback = std::function<void(MethodReply reply)>;

  // The messenger must outlive the channel.
  MethodChannel(BinaryMessenger& messenger, std::string name);

  const std::string& name() const { return channelName; }

  void invokeMethod(const std::string& method, Value arguments = {}, ReplyCallback onReply = {}) const;
  // Main thread only. An empty handler removes it; calls then get the not-implemented answer.
  void setMethodCallHandler(Handler handler) const;

  // `co_await channel.call("name", args)` yields the `MethodReply` on the main thread.
  class PendingCall {
   public:
    PendingCall(const MethodChannel& channel, std::string method, Value arguments);
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    MethodReply await_resume() { return std::move(**reply); }

   private:
    const MethodChannel& channel;
    std::string method;
    Value arguments;
    std::shared_ptr<std::optional<MethodReply>> reply;
  };
  PendingCall call(std::string method, Value arguments = {}) const {
    return {*this, std::move(method), std::move(arguments)};
  }

 private:
  BinaryMessenger* messenger;
  std::string channelName;
};

}  // namespace engine
