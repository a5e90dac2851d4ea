#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QByteArray>

namespace engine {

// One end of the byte pipe between the host and the App.
//
// A message sent on one end reaches the handler registered for its channel on the other end. Every
// delivery and every reply is posted to the main thread's event loop, so a handler never runs inside
// the sender's own call, and a send from any thread arrives on the main thread. A message whose
// channel has no handler on the other end gets an empty reply (the not-implemented answer).
class BinaryMessenger {
 public:
  // Answers one incoming message; may be called from any thread, at most once.
  using Reply = std::function<void(const QByteArray& reply)>;
  using Handler = std::function<void(const QByteArray& message, Reply reply)>;
  using ReplyCallback = std::function<void(const QByteArray& reply)>;

  // The two ends of a new pipe: the first for the host, the second for the App. Must be called on
  // the main thread, after the application object exists.
  static std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> createPair();

  ~BinaryMessenger();
  BinaryMessenger(const BinaryMessenger&) = delete;
  BinaryMessenger& operator=(const BinaryMessenger&) = delete;

  // Thread-safe. `onReply` runs on the main thread.
  void send(const std::string& channel, const QByteArray& message, ReplyCallback onReply = {});
  // Main thread only. An empty handler removes the channel's handler.
  void setMessageHandler(const std::string& channel, Handler handler);

 private:
  struct Link;
  BinaryMessenger(std::shared_ptr<Link> link, int side);

  std::shared_ptr<Link> link;
  int side;
};

}  // namespace engine
