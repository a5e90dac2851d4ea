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
  QObject* context = new QObject;
  std::map<std::string, Handler> handlers[2];

  // A delivery still pending holds the link, so the link can die inside the application object's final
  // sweep of pending events; its context's destructor would then wait for ever on the lock that sweep
  // holds. Then the context is left to the process's end instead.
  ~Link() {
    if (!QCoreApplication::closingDown()) delete context;
  }

  // While the application object is being destroyed, nothing posted would ever run, and its final
  // sweep of pending events holds the lock that posting takes: a reply sent from a destructor run by
  // that sweep would wait on it for ever. So nothing is posted then.
  void post(std::function<void()> work) {
    if (QCoreApplication::closingDown() || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
  }
};

std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> BinaryMessenger::createPair() {
  auto link = std::make_shared<Link>();
  if (auto* app = QCoreApplication::instance()) link->context->moveToThread(app->thread());
  return {std::unique_ptr<BinaryMessenger>(new BinaryMessenger(link, 0)),
          std::unique_ptr<BinaryMessenger>(new BinaryMessenger(link, 1))};
}

BinaryMessenger::BinaryMessenger(std::shared_ptr<Link> link, int side) : link(std::move(link)), side(side) {}

// Handlers may hold objects that belong to this end's owner: they go with the end, and messages
// still on their way to it get the not-implemented answer.
BinaryMessenger::~BinaryMessenger() { link->handlers[side].clear(); }

void BinaryMessenger::send(const std::string& channel, const QByteArray& message, ReplyCallback onReply) {
  const int peer = 1 - side;
  auto shared = link;
  shared->post([shared, peer, channel, message, onReply = std::move(onReply)]() mutable {
    auto answered = std::make_shared<std::atomic_bool>(false);
    Reply reply = [shared, answered, onReply](const QByteArray& bytes) {
      if (answered->exchange(true) || !onReply) return;
      shared->post([onReply, bytes] { onReply(bytes); });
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
