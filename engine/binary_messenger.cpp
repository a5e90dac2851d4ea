#include "binary_messenger.h"

#include <atomic>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace engine {

// Shared by both ends. Handlers are only touched on the main thread; `context` is the object that
// queued deliveries are posted to, so they run on the main thread's loop and die with the link.
struct BinaryMessenger::Link {
  QObject context;
  std::map<std::string, Handler> handlers[2];

  // While the application object is being destroyed, nothing posted would ever run, and its final
  // sweep of pending events holds the lock that posting takes: a reply sent from a destructor run by
  // that sweep would wait on it for ever. So nothing is posted then.
  void post(std::function<void()> work) {
    if (QCoreApplication::closingDown() || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(&context, std::move(work), Qt::QueuedConnection);
  }
};

std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> BinaryMessenger::createPair() {
  auto link = std::make_shared<Link>();
  if (auto* app = QCoreApplication::instance()) link->context.moveToThread(app->thread());
  return {std::unique_ptr<BinaryMessenger>(new BinaryMessenger(link, 0)),
          std::unique_ptr<BinaryMessenger>(new BinaryMessenger(link, 1))};
}

BinaryMessenger::BinaryMessenger(std::shared_ptr<Link> link, int side) : link(std::move(link)), side(side) {}

// Handlers may hold objects that belong to this end's owner: they go with the end, and messages
// still on their way to it get the not-implemented answer.
BinaryMessenger::~BinaryMessenger() { link->handlers[side].clear(); }

// Deliveries hold the link weakly: once both ends are gone, what is still on its way is dropped with
// the link's context. Held strongly, a pending delivery would keep the link alive until the application
// object's final sweep of pending events, and the link's context dying inside that sweep waits for ever
// on the lock the sweep holds.
void BinaryMessenger::send(const std::string& channel, const QByteArray& message, ReplyCallback onReply) {
  const int peer = 1 - side;
  std::weak_ptr<Link> weak = link;
  link->post([weak, peer, channel, message, onReply = std::move(onReply)]() mutable {
    const auto shared = weak.lock();
    if (!shared) return;
    auto answered = std::make_shared<std::atomic_bool>(false);
    Reply reply = [weak, answered, onReply](const QByteArray& bytes) {
      if (answered->exchange(true) || !onReply) return;
      if (const auto alive = weak.lock()) alive->post([onReply, bytes] { onReply(bytes); });
    };
    auto found = shared->handlers[peer].find(channel);
    if (found == shared->handlers[peer].end()) {
      reply(QByteArray());
      return;
    }
    // Copy: the handler may replace itself while it runs.
    Handler handler = found->second;
    handler(message, std::move(reply));
  });
}

void BinaryMessenger::setMessageHandler(const std::string& channel, Handler handler) {
  if (handler)
    link->handlers[side][channel] = std::move(handler);
  else
    link->handlers[side].erase(channel);
}

}  // namespace engine
