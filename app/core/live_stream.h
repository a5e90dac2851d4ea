#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/meter_protocol.h"

// One live event from the host: download and upload rate in bytes per second and the network type.
struct LiveSample {
  double rx = 0;
  double tx = 0;
  QString net;

  // "rx" and "tx" must be numbers, "net" a string and "ts" a number (not kept); throws
  // `MalformedReply` otherwise.
  static LiveSample fromEvent(const engine::Value& event);
};

class LiveStream;

// One listener's place on the live stream; cancelling it (or destroying it) stops its samples.
class LiveSubscription {
 public:
  LiveSubscription() = default;
  LiveSubscription(LiveSubscription&& other) noexcept = default;
  LiveSubscription& operator=(LiveSubscription&& other) noexcept;
  ~LiveSubscription() { cancel(); }

  void cancel();
  bool active() const;

  struct Listener;

 private:
  friend class LiveStream;
  explicit LiveSubscription(std::shared_ptr<Listener> listener) : listener(std::move(listener)) {}
  std::shared_ptr<Listener> listener;
};

// The host's live samples shared by any number of listeners. The event channel is listened to only
// while at least one listener is there, so the host builds no events while nobody shows them.
// Main thread only.
class LiveStream {
 public:
  using SampleCallback = std::function<void(const LiveSample& sample)>;
  // A host error on the stream, or an event that is not a live sample.
  using ErrorCallback = std::function<void(const QString& error)>;

  static inline const std::string channelName = meter_protocol::liveChannel;

  LiveSubscription listen(SampleCallback onSample, ErrorCallback onError = {});
  std::size_t listenerCount() const { return listeners.size(); }

  // Moves the stream to another messenger (nullptr: none), taking its listeners along.
  void attach(engine::BinaryMessenger* messenger);

 private:
  friend class LiveSubscription;
  void _remove(const LiveSubscription::Listener* listener);
  void _ensureUpstream();
  void _deliver(const engine::Value& event) const;
  void _fail(const QString& error) const;

  engine::BinaryMessenger* messenger = nullptr;
  engine::EventChannel::Subscription upstream;
  std::vector<std::shared_ptr<LiveSubscription::Listener>> listeners;
};
