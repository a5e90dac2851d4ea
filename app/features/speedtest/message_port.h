#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include <QMetaObject>
#include <QObject>

// The inbox of one thread: any thread may send a message, which is copied and handed to `handler` on
// the receiver's thread, in the order sent. Once closed (before its receiver goes away), sends are
// refused, so no message can reach a receiver that no longer exists.
template <typename Message>
class MessagePort {
 public:
  MessagePort(QObject* receiver, std::function<void(const Message&)> handler)
      : receiver(receiver), handler(std::move(handler)) {}

  bool send(Message message) {
    std::lock_guard lock(mutex);
    if (closed) return false;
    QMetaObject::invokeMethod(
        receiver, [handler = handler, message = std::move(message)] { handler(message); }, Qt::QueuedConnection);
    return true;
  }

  void close() {
    std::lock_guard lock(mutex);
    closed = true;
  }

 private:
  std::mutex mutex;
  QObject* receiver;
  std::function<void(const Message&)> handler;
  bool closed = false;
};
