#include "host/app/app_delegate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include "host/app/app_meter.h"

AppDelegate::AppDelegate(MainWindow& window, bool atLogin, std::chrono::milliseconds loginGrace) {
  AppWindow::window = &window;
  window.installEventFilter(this);
  qApp->installEventFilter(this);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);
  // Runs once the event loop has started, as a finished launch does.
  QTimer::singleShot(0, this, [atLogin, loginGrace] { AppWindow::didLaunch(atLogin, loginGrace); });
}

void AppDelegate::reopen() {
  if (!AppWindow::window || !AppWindow::window->isVisible() || AppWindow::window->isMinimized()) AppWindow::show();
}

void AppDelegate::willTerminate() { AppMeter::flush(); }

// Quitting closes every window first; those closes go through as they are. Any other close of the
// window is decided by the meter's state.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::Quit) {
    quitting = true;
    // A quit that a window refuses leaves the program running; later closes are decided again.
    QTimer::singleShot(0, this, [this] { quitting = false; });
  } else if (watched == AppWindow::window && event->type() == QEvent::Close && !quitting &&
             !AppWindow::windowWillClose()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
