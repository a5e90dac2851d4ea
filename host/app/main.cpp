#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "engine/app_loader.h"
#include "engine/engine_view.h"
#include "engine/preferences_store.h"
#include "host/app/app_delegate.h"
#include "host/app/app_meter.h"
#include "host/app/app_updater.h"
#include "host/app/launch_request.h"
#include "host/app/main_menu.h"
#include "host/app/main_window.h"
#include "host/app/quit_signals.h"
#include "host/app/single_instance.h"
#include "host/menubar/menu_bar_controller.h"
#include "host/menubar/plan_text.h"
#include "host/menubar/tray_menu_bar.h"
#include "host/meter/meter_plugin.h"
#include "host/meter/native_log.h"
#include "host/meter/plan_notifier.h"
#include "host/metering/usage_store.h"

namespace {

bool asksForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) return true;
  return false;
}

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"); }

// A later start of the program, handed over by SingleInstance.
void handleLaunch(const LaunchRequest& request) {
  if (!request.action.isEmpty())
    MainMenu::shared().runDockAction(request.action);
  else if (!request.atLogin)
    AppDelegate::reopen();
}

// What the window and menus ask of the meter service.
void connectMeterToWindow() {
  AppMeter::install({
      [] { return MeterPlugin::shared() && MeterPlugin::shared()->meterEnabled(); },
      [] { return MeterPlugin::shared() && MeterPlugin::shared()->menuBar().isVisible(); },
      [] {
        if (MeterPlugin::shared()) MeterPlugin::shared()->flush();
      },
      []() -> const engine::MethodChannel* {
        return MeterPlugin::shared() ? &MeterPlugin::shared()->methodChannel() : nullptr;
      },
      [](const QString& line) { NativeLog::shared().add(line); },
  });
}

// The tray item's menu opens the window and sends the App its commands, like the main menu.
void connectTrayToWindow(MenuBarController& tray, AppUpdater* updater) {
  tray.onOpenApp = [] { AppWindow::show(); };
  tray.onCommand = [](const QString& name, int arg) {
    AppWindow::show();
    if (MeterPlugin::shared()) MeterPlugin::shared()->command(name, arg);
  };
  if (!updater) return;
  QObject::disconnect(tray.updateItem, &QAction::triggered, nullptr, nullptr);
  updater->serve(tray.updateItem);
  updater->setUpdate = [&tray](const std::optional<QString>& version) { tray.setUpdate(version); };
}

// The data plan's warnings: a desktop notification that opens Data Usage, or the tray's message.
std::unique_ptr<PlanNotifier> planNotifierFor(MenuBarController& tray) {
  return makePlanNotifier({
      [&tray] { tray.onCommand(QStringLiteral("page"), 2); },
      [&tray](const QString& summary, const QString& body) { tray.showMessage(summary, body); },
      [](const QString& line) { NativeLog::shared().add(line); },
  });
}

// Closing the window where no panel item shows: a notification says once that Tavelin goes on
// measuring; clicking it opens the window.
std::unique_ptr<PlanNotifier> backgroundNotifier() {
  auto notifier = makePlanNotifier({
      [] { AppWindow::show(); },
      [](const QString&, const QString&) { AppWindow::backgroundNoticeFailed(); },
      [](const QString& line) { NativeLog::shared().add(line); },
  });
  AppWindow::tellInBackground = [&notifier = *notifier] {
    notifier.notify(QStringLiteral("Tavelin keeps measuring"),
                    QStringLiteral("This desktop shows no panel item, so Tavelin goes on in the background. "
                                   "Start Tavelin again to open its window."));
  };
  return notifier;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything graphical starts, so it works without a display.
  if (asksForVersion(argc, argv)) {
    std::printf("Tavelin %s\n", TAVELIN_VERSION);
    return 0;
  }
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
  // The installed launcher entry's name, so desktops match the window to it; its icon, for those that
  // take the window's own.
  QApplication::setDesktopFileName("app.tavelin.Tavelin");
  QApplication::setWindowIcon(QIcon::fromTheme("tavelin"));

  const QString preferencesPath = engine::PreferencesStore::defaultPath("host");
  const LaunchRequest launch = LaunchRequest::parse(QApplication::arguments());
  SingleInstance instance(SingleInstance::nameFor(preferencesPath), SingleInstance::lockPathFor(preferencesPath));
  switch (instance.start(launch, handleLaunch)) {
    case SingleInstance::Start::primary:
      break;
    case SingleInstance::Start::handedOver:
      return 0;
    case SingleInstance::Start::noAnswer:
      std::fputs(
          "Tavelin is already running but did not answer. Try again in a moment, or quit the running Tavelin "
          "first.\n",
          stderr);
      return 1;
  }
  quitOnSignals(app);

  engine::PreferencesStore preferences(preferencesPath);
  MainWindow window(preferences);
  connectMeterToWindow();
  // Gone before the window and the application object, so that its alerts close while they can.
  const std::unique_ptr<AppUpdater> updater = AppUpdater::startIfConfigured(AppUpdater::built(), preferences);

  MenuBarController tray;
  TrayMenuBar trayForMeter(tray);
  connectTrayToWindow(tray, updater.get());
  auto services = MeterPlugin::Services::forSystem(UsageStore::shared(), trayForMeter, preferences);
  services.updaterState = [] { return AppUpdater::shared() ? AppUpdater::shared()->state() : engine::Value(); };
  services.checkForUpdates = [] { return AppUpdater::shared() && AppUpdater::shared()->checkForUpdates(); };
  const std::unique_ptr<PlanNotifier> planNotifier = planNotifierFor(tray);
  const std::unique_ptr<PlanNotifier> inBackground = backgroundNotifier();
  services.warnPlan = [&notifier = *planNotifier](const PlanStatus& status) {
    const PlanText::Warning warning = PlanText::warning(status);
    notifier.notify(warning.summary, warning.body);
  };
  // Before the App runs: its first calls find the meter's channels in place.
  MeterPlugin::registerWith(window.engineView().registrarFor("MeterPlugin"), std::move(services));

  AppDelegate delegate(window, launch.atLogin);
  if (!launch.action.isEmpty())
    QTimer::singleShot(0, [action = launch.action] { MainMenu::shared().runDockAction(action); });
  window.runApp(engine::AppLoader::defaultPath());
  return QApplication::exec();
}
