/*
 * Turns the byte pipe into method calls, encoded on one end and decoded on the other. An incoming
 * call reaches the handler with a `MethodResult`, whose shared state sends the first answer given;
 * the caller takes the reply through a callback or by suspending a coroutine.
 */
#include "method_channel.h"

#include <atomic>

namespace engine {

struct MethodResult::State {
  BinaryMessenger::Reply reply;
  std::atomic_bool answered = false;

  void answer(const MethodReply& r) {
    // The atomic exchange lets one answer through even when two threads answer at once.
    if (!answered.exchange(true)) reply(StandardCodec::encodeReply(r));
  }
  // Runs when the last copy of the result goes; after a real answer the flag makes it do nothing.
  ~State() { answer(MethodReply::error("no-reply", "the handler dropped the call without answering")); }
};

MethodResult::MethodResult(BinaryMessenger::Reply reply) : state(std::make_shared<State>()) {
  state->reply = std::move(reply);
}

void MethodResult::success(Value value) const { state->answer(MethodReply::success(std::move(value))); }

void MethodResult::error(std::string code, std::string message, Value details) const {
  state->answer(MethodReply::error(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::notImplemented() const { state->answer(MethodReply::notImplemented()); }

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger(&messenger), channelName(std::move(name)) {}

void MethodChannel::invokeMethod(const std::string& method, Value arguments, ReplyCallback onReply) const {
  // Left empty when the caller wants no reply, so the messenger posts nothing back.
  BinaryMessenger::ReplyCallback decodeReply;
  if (onReply)
    decodeReply = [onReply = std::move(onReply)](const QByteArray& bytes) {
      onReply(StandardCodec::decodeReply(bytes));
    };
  messenger->send(channelName, StandardCodec::encodeMethodCall({method, std::move(arguments)}), std::move(decodeReply));
}

void MethodChannel::setMethodCallHandler(Handler handler) const {
  if (!handler) {
    messenger->setMessageHandler(channelName, {});
    return;
  }
  messenger->setMessageHandler(channelName,
                               [handler = std::move(handler)](const QByteArray& message, BinaryMessenger::Reply reply) {
                                 // Wrapped before decoding, so that a malformed call is answered
                                 // too.
                                 MethodResult result(std::move(reply));
                                 std::string why;
                                 auto call = StandardCodec::decodeMethodCall(message, &why);
                                 if (!call) {
                                   result.error("malformed-call", why);
                                   return;
                                 }
                                 handler(*call, std::move(result));
                               });
}

MethodChannel::PendingCall::PendingCall(const MethodChannel& channel, std::string method, Value arguments)
    : channel(channel),
      method(std::move(method)),
      arguments(std::move(arguments)),
      reply(std::make_shared<std::optional<MethodReply>>()) {}

void MethodChannel::PendingCall::await_suspend(std::coroutine_handle<> handle) {
  // The arguments are moved out, so a pending call can be awaited once. The callback holds the
  // slot itself, and fills it before resuming because `await_resume` reads it straight away.
  channel.invokeMethod(method, std::move(arguments), [slot = reply, handle](MethodReply r) {
    *slot = std::move(r);
    handle.resume();
  });
}

}  // namespace engine
