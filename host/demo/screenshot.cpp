/*
 * Saves a widget's picture as a PNG after the App's first frame. A single-shot timer guards the
 * wait for that frame, and a second one delays the grab afterwards. Success and failure both end
 * in QCoreApplication::exit, which does nothing until the event loop runs.
 */
#include "host/demo/screenshot.h"

#include <cstdio>

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include "host/demo/fake_meter.h"
#include "host/demo/first_frame.h"

namespace {

void save(QWidget& window, const QString& path) {
  const QPixmap picture = window.grab();
  if (picture.isNull()) return failScreenshot("the window could not be grabbed");
  if (!picture.save(path, "PNG")) return failScreenshot(QString("%1 could not be written").arg(path));
  QCoreApplication::exit(0);
}

}  // namespace

void failScreenshot(const QString& why) {
  std::fprintf(stderr, "TavelinDemo: no screenshot: %s\n", qPrintable(why));
  QCoreApplication::exit(1);
}

void takeScreenshot(QWidget& window, FakeMeterPlugin& meter, ScreenshotRequest request) {
  auto* timeout = new QTimer(&window);
  timeout->setSingleShot(true);
  QObject::connect(timeout, &QTimer::timeout, [ms = request.firstFrameTimeoutMs] {
    failScreenshot(QString("the App drew no frame within %1 s").arg(ms / 1000));
  });
  timeout->start(request.firstFrameTimeoutMs);

  // The window may go before the wait ends, so it is held weakly; `meter` is held by reference and
  // must outlive the watch.
  QPointer<QWidget> target(&window);
  FirstFrame::watch([target, timeout, &meter, request] {
    timeout->stop();
    if (request.page) meter.command("page", *request.page);
    if (request.runTest) meter.command("runTest", 0);
    QTimer::singleShot(request.waitMs, [target, path = request.path] {
      if (target) save(*target, path);
    });
  });
}
