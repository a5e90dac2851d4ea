#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "binary_messenger.h"
#include "standard_codec.h"

namespace engine {

// Where a stream handler puts its events. Thread-safe and cheap to copy. Once the listener cancels
// (or listens again), the sink goes inactive and what is put into it is dropped.
class EventSink {
 public:
  void success(Value event) const;
  void error(std::string code, std::string message, Value details = {}) const;
  void endOfStream() const;
  bool active() const;

 private:
  friend class EventChannel;
  struct State;
  explicit EventSink(std::shared_ptr<State> state) : state(std::move(state)) {}
  std::shared_ptr<State> state;
};

// A stream of events from one end to the other over a named channel. The listening end sends
// "listen" and "cancel" calls; the stream's end answers them through its `StreamHandler` and sends
// events as reply envelopes (success, error, or empty for the end of the stream).
class EventChannel {
 public:
  struct StreamHandler {
    // Each returns nothing on success, or the error reply to send back.
    std::function<std::optional<MethodReply>(const Value& arguments, EventSink sink)> onListen = {};
    std::function<std::optional<MethodReply>(const Value& arguments)> onCancel = {};
  };

  class Subscription {
   public:
    Subscription() = default;
    // Stops the events and tells the stream's end. Safe to call twice.
    void cancel();
    bool active() const;

    struct State;

   private:
    friend class EventChannel;
    explicit Subscription(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
  };

  using EventCallback = std::function<void(const Value& event)>;
  using ErrorCallback = std::function<void(const MethodReply& error)>;
  using DoneCallback = std::function<void()>;

  // The messenger must outlive the channel, its sinks and its subscriptions.
  EventChannel(BinaryMessenger& messenger, std::string name);

  // The stream's end. Main thread only; an empty handler removes it.
  void setStreamHandler(StreamHandler handler) const;

  // The listening end: one subscription at a time per channel; a new one replaces the old.
  Subscription listen(Value arguments, EventCallback onEvent, ErrorCallback onError = {},
                      DoneCallback onDone = {}) const;

 private:
  BinaryMessenger* messenger;
  std::string channelName;
};

}  // namespace engine
