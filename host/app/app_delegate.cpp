#include "host/app/app_delegate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include "host/app/app_meter.h"

AppDelegate::AppDelegate(MainWindow& window, bool atLogin, std::chrono::milliseconds loginGrace) : QObject(&window) {
  AppWindow::window = &window;
  window.installEventFilter(this);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);
  // Runs once the event loop has started, as a finished launch does.
  QTimer::singleShot(0, this, [atLogin, loginGrace] { AppWindow::didLaunch(atLogin, loginGrace); });
}

void AppDelegate::reopen() {
  if (!AppWindow::window || !AppWindow::window->isVisible() || AppWindow::window->isMinimized()) AppWindow::show();
}

void AppDelegate::willTerminate() { AppMeter::flush(); }

// Only a close that the user asked for through the window system is decided here; closes that the
// program makes itself (quitting, "Close Window", which decides for itself) go through as they are.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == AppWindow::window && event->type() == QEvent::Close && event->spontaneous() &&
      !AppWindow::windowWillClose()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
