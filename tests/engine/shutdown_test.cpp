// A call left unanswered in a pending event when the application object goes away: destroying that
// event drops the call, whose "no-reply" answer must not wait on the event queue being torn down.
// Its own program, because it destroys the application object. It hangs (and CTest's time limit
// fails it) if the answer waits; it exits 0 otherwise.
#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QTimer>

#include "engine/method_channel.h"

int main(int argc, char** argv) {
  auto* app = new QCoreApplication(argc, argv);
  auto [host, appEnd] = engine::BinaryMessenger::createPair();
  std::optional<engine::MethodResult> held;
  engine::MethodChannel(*host, "c").setMethodCallHandler([&](const engine::MethodCall&, engine::MethodResult r) {
    held = r;
    QCoreApplication::quit();
  });
  engine::MethodChannel(*appEnd, "c").invokeMethod("x", {}, [](engine::MethodReply) {});
  QTimer::singleShot(5000, app, &QCoreApplication::quit);
  QCoreApplication::exec();
  if (!held) return 1;
  QMetaObject::invokeMethod(
      app, [r = *held] {}, Qt::QueuedConnection);
  held.reset();
  delete app;
  std::puts("1 passed, 0 failed");
  return 0;
}
