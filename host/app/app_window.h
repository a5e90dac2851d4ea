#pragma once

#include <chrono>
#include <functional>

#include <QPointer>

#include "host/app/main_window.h"

// How the application shows itself: `regular` with its window and a taskbar entry, `accessory` with
// the tray item only. Closing the last window ends the program only in `regular`.
enum class ActivationPolicy { regular, accessory };

// What closing the main window does, decided from the meter's state at that moment.
enum class CloseOutcome {
  quit,        // no meter running: the program ends
  trayOnly,    // the meter runs and its panel item is visible: the window hides, the item stays
  background,  // the meter runs but no panel item shows: the window hides, and Tavelin says where it went
};

// The main window and the application's policy around it. Everything here runs on the main thread.
namespace AppWindow {

inline constexpr std::chrono::milliseconds loginGrace{3000};

// The main window, set once it is built; empty before that and after it is gone.
inline QPointer<MainWindow> window;

ActivationPolicy activationPolicy();
void setActivationPolicy(ActivationPolicy policy);

// Brings the application and its main window to the front.
void show();

// Runs once when the application has started: installs the menus, then shows the window, or, for a
// start at login with the meter on, stays in the tray. If after `grace` neither the window nor the
// tray item is visible, the window shows after all.
void didLaunch(bool atLogin, std::chrono::milliseconds grace = loginGrace);

CloseOutcome closeOutcome(bool meterExists, bool meterEnabled, bool trayVisible);
// Applies the outcome for the current meter state to a window that is being closed; returns
// whether the close goes ahead (false when the window was minimized instead).
bool windowWillClose();

// Tells the user that Tavelin keeps measuring with its window closed and that starting it again
// opens the window; installed by the program, said once a run. Without it, a window that no panel
// item can bring back is minimized instead of closed, so the program never runs out of sight.
inline std::function<void()> tellInBackground;
// The notice could not be shown (no notification service): the window comes back minimized, and the
// next close tries again.
void backgroundNoticeFailed();
// Forgets that the notice was given, as at the start of a run.
void resetBackgroundNotice();

}  // namespace AppWindow
