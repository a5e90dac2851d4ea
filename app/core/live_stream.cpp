/*
 * Fans one engine event channel out to many listeners. listen() adds a listener and opens the
 * channel if it is not open yet. Each event is decoded once and handed to the listeners in the
 * order they joined; one that cannot be decoded goes to their error callbacks instead. Stream and
 * subscription share each Listener, whose active flag ends its calls at once.
 */
#include "app/core/live_stream.h"

#include <algorithm>

#include "app/core/malformed_reply.h"

struct LiveSubscription::Listener {
  LiveStream* stream;
  LiveStream::SampleCallback onSample;
  LiveStream::ErrorCallback onError;
  bool active = true;
};

LiveSample LiveSample::fromEvent(const engine::Value& event) {
  namespace key = meter_protocol::live;
  const engine::Value &rx = event[key::rx], &tx = event[key::tx], &net = event[key::net];
  if (!rx.isNumber() || !tx.isNumber() || !net.isString() || !event[key::ts].isNumber())
    throw MalformedReply("a live event needs the numbers \"rx\", \"tx\", \"ts\" and the text \"net\"");
  return {rx.numberOr(0), tx.numberOr(0), net.toQString()};
}

// The old listener is cancelled first: the stream holds it too, so merely replacing the pointer
// would leave it receiving samples.
LiveSubscription& LiveSubscription::operator=(LiveSubscription&& other) noexcept {
  if (this != &other) {
    cancel();
    listener = std::move(other.listener);
  }
  return *this;
}

void LiveSubscription::cancel() {
  if (!active()) return;
  // Cleared before removal because a delivery under way loops over a copy of the list and skips
  // inactive listeners.
  listener->active = false;
  listener->stream->_remove(listener.get());
}

bool LiveSubscription::active() const { return listener && listener->active; }

LiveSubscription LiveStream::listen(SampleCallback onSample, ErrorCallback onError) {
  auto listener = std::make_shared<LiveSubscription::Listener>(this, std::move(onSample), std::move(onError));
  listeners.push_back(listener);
  _ensureUpstream();
  return LiveSubscription(listener);
}

void LiveStream::attach(engine::BinaryMessenger* to) {
  // An upstream still active would make _ensureUpstream() return early and leave the stream on the
  // old messenger.
  upstream.cancel();
  upstream = {};
  messenger = to;
  _ensureUpstream();
}

void LiveStream::_remove(const LiveSubscription::Listener* listener) {
  std::erase_if(listeners, [listener](const auto& l) { return l.get() == listener; });
  // The next listen() opens the channel again.
  if (listeners.empty()) upstream.cancel();
}

void LiveStream::_ensureUpstream() {
  if (!messenger || listeners.empty() || upstream.active()) return;
  upstream = engine::EventChannel(*messenger, channelName)
                 .listen(
                     {}, [this](const engine::Value& event) { _deliver(event); },
                     [this](const engine::MethodReply& error) {
                       _fail(QString::fromStdString(error.code + ": " + error.message));
                     });
}

void LiveStream::_deliver(const engine::Value& event) const {
  LiveSample sample;
  try {
    sample = LiveSample::fromEvent(event);
  } catch (const MalformedReply& e) {
    _fail(QString::fromUtf8(e.what()));
    return;
  }
  // A listener may cancel itself or others while samples are handed out.
  const auto receivers = listeners;
  for (const auto& listener : receivers)
    if (listener->active && listener->onSample) listener->onSample(sample);
}

void LiveStream::_fail(const QString& error) const {
  const auto receivers = listeners;
  for (const auto& listener : receivers)
    if (listener->active && listener->onError) listener->onError(error);
}
