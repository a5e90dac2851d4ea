#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "engine/app_loader.h"
#include "engine/preferences_store.h"
#include "host/app/app_delegate.h"
#include "host/app/app_updater.h"
#include "host/app/launch_request.h"
#include "host/app/main_menu.h"
#include "host/app/main_window.h"
#include "host/app/quit_signals.h"
#include "host/app/single_instance.h"

namespace {

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"); }

// A later start of the program, handed over by SingleInstance.
void handleLaunch(const LaunchRequest& request) {
  if (!request.action.isEmpty())
    MainMenu::shared().runDockAction(request.action);
  else if (!request.atLogin)
    AppDelegate::reopen();
}

}  // namespace

int main(int argc, char** argv) {
  if (!hasDisplay()) {
    std::fputs(
        "Tavelin needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
        "Start it from a desktop session, or inside a virtual X server:\n"
        "  xvfb-run -a -s '-screen 0 1920x1080x24' scripts/run\n",
        stderr);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavelin");
  QApplication::setApplicationVersion(TAVELIN_VERSION);
  QApplication::setDesktopFileName("tavelin");

  const QString preferencesPath = engine::PreferencesStore::defaultPath("host");
  const LaunchRequest launch = LaunchRequest::parse(QApplication::arguments());
  const QString instanceName = SingleInstance::nameFor(preferencesPath);
  if (SingleInstance::handOver(instanceName, launch)) return 0;
  SingleInstance instance(instanceName);
  instance.listen(handleLaunch);
  quitOnSignals(app);

  engine::PreferencesStore preferences(preferencesPath);
  MainWindow window(preferences);
  // Meter wiring 1 of 2, once host_meter is linked: AppMeter::install(...) here, so that the updater
  // already logs to the native log.
  // Gone before the window and the application object, so that its alerts close while they can.
  const std::unique_ptr<AppUpdater> updater = AppUpdater::startIfConfigured(AppUpdater::built(), preferences);
  // Meter wiring 2 of 2: create the tray item (after the updater, so that its update item is the
  // updater's), register MeterPlugin under "MeterPlugin" and hand the updater the tray's setUpdate.

  AppDelegate delegate(window, launch.atLogin);
  if (!launch.action.isEmpty())
    QTimer::singleShot(0, [action = launch.action] { MainMenu::shared().runDockAction(action); });
  window.runApp(engine::AppLoader::defaultPath());
  return QApplication::exec();
}
