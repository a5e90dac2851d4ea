#pragma once

#include <chrono>

#include <QObject>

#include "host/app/app_window.h"

// The application's answers around its window: what closing it does, reopening it from the
// launcher, the start-up once the event loop runs, and the last usage flush when the program quits.
// Lives no longer than the window.
class AppDelegate : public QObject {
  Q_OBJECT

 public:
  // `atLogin`: the program was started by the session's autostart entry.
  AppDelegate(MainWindow& window, bool atLogin, std::chrono::milliseconds loginGrace = AppWindow::loginGrace);

  // The program was launched again while running: show the window unless it is already visible.
  static void reopen();
  // Books the usage counted since the last sample before the process ends.
  static void willTerminate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool quitting = false;
};
