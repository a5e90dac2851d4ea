#include "host/app/app_window.h"

#include <QApplication>
#include <QTimer>

#include "host/app/app_meter.h"
#include "host/app/main_menu.h"

namespace AppWindow {

ActivationPolicy activationPolicy() {
  return QApplication::quitOnLastWindowClosed() ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

void setActivationPolicy(ActivationPolicy policy) {
  QApplication::setQuitOnLastWindowClosed(policy == ActivationPolicy::regular);
}

void show() {
  setActivationPolicy(ActivationPolicy::regular);
  if (!window) return;
  if (window->isMinimized())
    window->showNormal();
  else
    window->show();
  window->raise();
  window->activateWindow();
}

void didLaunch(bool atLogin, std::chrono::milliseconds grace) {
  if (window) MainMenu::shared().install(*window);
  if (!atLogin || !AppMeter::enabled()) {
    show();
    return;
  }
  AppMeter::log("Opened at login: starting in the menu bar");
  setActivationPolicy(ActivationPolicy::accessory);
  QTimer::singleShot(grace, [] {
    if ((window && window->isVisible()) || (AppMeter::enabled() && AppMeter::trayVisible())) return;
    show();
  });
}

CloseOutcome closeOutcome(bool meterExists, bool meterEnabled, bool trayVisible) {
  if (!meterExists || !meterEnabled) return CloseOutcome::quit;
  return trayVisible ? CloseOutcome::trayOnly : CloseOutcome::minimize;
}

bool windowWillClose() {
  switch (closeOutcome(AppMeter::exists(), AppMeter::enabled(), AppMeter::trayVisible())) {
    case CloseOutcome::quit:
      setActivationPolicy(ActivationPolicy::regular);
      return true;
    case CloseOutcome::trayOnly:
      setActivationPolicy(ActivationPolicy::accessory);
      return true;
    case CloseOutcome::minimize:
      if (window) window->showMinimized();
      return false;
  }
  return true;
}

}  // namespace AppWindow
