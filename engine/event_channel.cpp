/*
 * Carries a stream of events over one named channel, with control calls going one way and events
 * the other. `listen` installs a message handler on its own end and sends the "listen" call; the
 * stream's end then makes a sink, whose events travel back as reply envelopes and reach `deliver`.
 * Each side keeps its own active flag, so an event already on its way when the listener cancels is
 * dropped on arrival.
 */
#include "event_channel.h"

#include <atomic>
#include <map>

#include "method_channel.h"

namespace engine {

struct EventSink::State {
  BinaryMessenger* messenger;
  std::string channel;
  std::atomic_bool active = true;

  void send(const MethodReply& envelope) const {
    if (active) messenger->send(channel, StandardCodec::encodeReply(envelope));
  }
};

void EventSink::success(Value event) const { state->send(MethodReply::success(std::move(event))); }

void EventSink::error(std::string code, std::string message, Value details) const {
  state->send(MethodReply::error(std::move(code), std::move(message), std::move(details)));
}

void EventSink::endOfStream() const {
  // The end marker has to go out before the flag is cleared, because `send` drops whatever comes
  // after.
  state->send(MethodReply::notImplemented());
  state->active = false;
}

bool EventSink::active() const { return state->active; }

struct EventChannel::Subscription::State {
  BinaryMessenger* messenger;
  std::string channel;
  bool active = true;
  EventCallback onEvent;
  ErrorCallback onError;
  DoneCallback onDone;

  void deliver(const QByteArray& bytes) {
    if (!active) return;
    MethodReply envelope = StandardCodec::decodeReply(bytes);
    switch (envelope.kind) {
      case MethodReply::Kind::success:
        if (onEvent) onEvent(envelope.value);
        break;
      case MethodReply::Kind::error:
        if (onError) onError(envelope);
        break;
      case MethodReply::Kind::notImplemented:
        // The subscription is fully closed before `onDone` runs, so that callback can listen on
        // the channel again without its new handler being removed here. The messenger runs a copy
        // of the handler, which keeps this state alive meanwhile.
        active = false;
        messenger->setMessageHandler(channel, {});
        if (onDone) onDone();
        break;
    }
  }
};

namespace {

// The subscription that currently owns each listening end's channel handler (main thread only).
using SubscriptionKey = std::pair<const BinaryMessenger*, std::string>;
std::map<SubscriptionKey, std::weak_ptr<EventChannel::Subscription::State>>& currentSubscriptions() {
  static std::map<SubscriptionKey, std::weak_ptr<EventChannel::Subscription::State>> current;
  return current;
}

}  // namespace

EventChannel::EventChannel(BinaryMessenger& messenger, std::string name)
    : messenger(&messenger), channelName(std::move(name)) {}

void EventChannel::setStreamHandler(StreamHandler handler) const {
  MethodChannel calls(*messenger, channelName);
  if (!handler.onListen) {
    calls.setMethodCallHandler({});
    return;
  }
  // The messenger copies a handler before running it, so the current sink sits behind a second
  // shared pointer: a sink stored in the lambda itself would be lost with the copy.
  auto current = std::make_shared<std::shared_ptr<EventSink::State>>();
  calls.setMethodCallHandler([handler = std::move(handler), current, messenger = messenger, channel = channelName](
                                 const MethodCall& call, MethodResult result) {
    const auto answer = [&result](const std::optional<MethodReply>& failure) {
      if (failure)
        result.error(failure->code, failure->message, failure->value);
      else
        result.success();
    };
    if (call.method == "listen") {
      // A repeated "listen" silences the earlier sink without calling `onCancel`, so `onListen`
      // can run while a former stream is still going.
      if (*current) (*current)->active = false;
      *current = std::make_shared<EventSink::State>();
      (*current)->messenger = messenger;
      (*current)->channel = channel;
      answer(handler.onListen(call.arguments, EventSink(*current)));
    } else if (call.method == "cancel") {
      if (*current) (*current)->active = false;
      current->reset();
      answer(handler.onCancel ? handler.onCancel(call.arguments) : std::nullopt);
    } else {
      result.notImplemented();
    }
  });
}

EventChannel::Subscription EventChannel::listen(Value arguments, EventCallback onEvent, ErrorCallback onError,
                                                DoneCallback onDone) const {
  auto state = std::make_shared<Subscription::State>();
  state->messenger = messenger;
  state->channel = channelName;
  state->onEvent = std::move(onEvent);
  state->onError = std::move(onError);
  state->onDone = std::move(onDone);
  auto& owner = currentSubscriptions()[{messenger, channelName}];
  // The replaced subscription is only marked inactive; no "cancel" is sent for it, as the "listen"
  // below makes the stream's end switch sinks.
  if (auto previous = owner.lock()) previous->active = false;
  owner = state;
  messenger->setMessageHandler(channelName, [state](const QByteArray& bytes, BinaryMessenger::Reply reply) {
    reply(QByteArray());
    state->deliver(bytes);
  });
  // A refused "listen" is reported through `onError`, but the subscription stays active until it
  // is cancelled, replaced or ended.
  MethodChannel(*messenger, channelName).invokeMethod("listen", std::move(arguments), [state](MethodReply reply) {
    if (state->active && !reply.isSuccess() && state->onError) state->onError(reply);
  });
  // Letting this object go does not stop the events, since the message handler holds the state
  // too.
  return Subscription(state);
}

void EventChannel::Subscription::cancel() {
  if (!state || !state->active) return;
  state->active = false;
  auto& owner = currentSubscriptions()[{state->messenger, state->channel}];
  // Only the owner of the channel's handler may remove it, or a newer subscription would go
  // silent.
  if (owner.lock() != state) return;
  owner.reset();
  state->messenger->setMessageHandler(state->channel, {});
  MethodChannel(*state->messenger, state->channel).invokeMethod("cancel");
}

bool EventChannel::Subscription::active() const { return state && state->active; }

}  // namespace engine
