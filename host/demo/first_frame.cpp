/*
 * Slips a handler into Qt's logging that passes messages on and posts the waiting callback when
 * the painted line goes by.
 */
#include "host/demo/first_frame.h"

#include <mutex>

#include <QCoreApplication>
#include <QMetaObject>

namespace FirstFrame {

namespace {

QtMessageHandler previous = nullptr;
std::mutex lock;  // any thread may log
std::function<void()> pending;

void relay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previous) previous(type, context, message);
  if (message != paintedLine) return;
  std::function<void()> onPainted;
  {
    std::lock_guard guard(lock);
    // Emptied under the lock, so only one thread can take the callback.
    onPainted = std::exchange(pending, nullptr);
  }
  if (!onPainted) return;
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(onPainted), Qt::QueuedConnection);
}

}  // namespace

void watch(std::function<void()> onPainted) {
  {
    std::lock_guard guard(lock);
    pending = std::move(onPainted);
  }
  // Installed once only: a second time `previous` would be `relay` itself, which would then call
  // itself without end.
  static const bool installed = [] {
    previous = qInstallMessageHandler(relay);
    return true;
  }();
  (void)installed;
}

}  // namespace FirstFrame
