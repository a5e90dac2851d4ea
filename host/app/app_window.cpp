/*
 * Shows and hides the main window and decides whether the program ends with it. The policy has no
 * variable of its own: both accessors work on Qt's quit-on-last-window-closed flag. Launching and
 * closing ask AppMeter for the meter's state and set the policy to match the outcome. The close
 * path and backgroundNoticeFailed share one flag that records whether the background notice was
 * given.
 */
#include "host/app/app_window.h"

#include <QApplication>
#include <QTimer>

#include "host/app/app_meter.h"
#include "host/app/main_menu.h"

namespace AppWindow {
namespace {

bool toldInBackground = false;

void minimize() {
  setActivationPolicy(ActivationPolicy::regular);
  if (window) window->showMinimized();
}

}  // namespace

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
  AppMeter::log("Opened at login: starting in the panel");
  setActivationPolicy(ActivationPolicy::accessory);
  // Tray visibility is read only after the grace time, since the item may not show yet at launch.
  // A meter switched off in the meantime also brings the window up.
  QTimer::singleShot(grace, [] {
    if ((window && window->isVisible()) || (AppMeter::enabled() && AppMeter::trayVisible())) return;
    show();
  });
}

CloseOutcome closeOutcome(bool meterExists, bool meterEnabled, bool trayVisible) {
  if (!meterExists || !meterEnabled) return CloseOutcome::quit;
  return trayVisible ? CloseOutcome::trayOnly : CloseOutcome::background;
}

bool windowWillClose() {
  switch (closeOutcome(AppMeter::exists(), AppMeter::enabled(), AppMeter::trayVisible())) {
    case CloseOutcome::quit:
      setActivationPolicy(ActivationPolicy::regular);
      return true;
    case CloseOutcome::trayOnly:
      setActivationPolicy(ActivationPolicy::accessory);
      return true;
    case CloseOutcome::background:
      if (!tellInBackground) {
        minimize();
        return false;
      }
      setActivationPolicy(ActivationPolicy::accessory);
      if (!toldInBackground) {
        // Set before the call, so that a failure reported from within it can clear the flag; set
        // afterwards, it would overwrite that reset.
        toldInBackground = true;
        tellInBackground();
      }
      return true;
  }
  return true;
}

void backgroundNoticeFailed() {
  toldInBackground = false;
  // A window that is already visible again is left as it is.
  if (window && !window->isVisible()) minimize();
}

void resetBackgroundNotice() { toldInBackground = false; }

}  // namespace AppWindow
