// TavelinDemo: the real App in a window like Tavelin's, against a made-up meter, in a throwaway home.
// For trying the screens without touching real data, and for reproducible screenshots.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QApplication>
#include <QTimer>

#include "engine/app_loader.h"
#include "engine/engine_view.h"
#include "engine/preferences_store.h"
#include "host/app/main_window.h"
#include "host/demo/demo_home.h"
#include "host/demo/demo_options.h"
#include "host/demo/demo_results.h"
#include "host/demo/demo_speed_test.h"
#include "host/demo/demo_theme.h"
#include "host/demo/fake_meter.h"
#include "host/demo/first_frame.h"
#include "host/demo/screenshot.h"

namespace {

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"); }

bool asksForShot(int argc, char** argv) {
  return std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--shot"; });
}

int refuse(const QString& why) {
  std::fprintf(stderr, "TavelinDemo: %s\n%s", qPrintable(why), qPrintable(DemoOptions::usage()));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the application object, which reads HOME and the XDG folders once.
  const DemoHome home;
  if (!home.isValid()) {
    std::fprintf(stderr, "TavelinDemo: no temporary home: %s\n", qPrintable(home.errorString()));
    return 1;
  }
  if (!hasDisplay()) {
    // A screenshot needs no screen; a window for a person does.
    if (!asksForShot(argc, argv)) {
      std::fputs(
          "TavelinDemo needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
          "Start it from a desktop session, inside a virtual X server (xvfb-run -a), or take a --shot.\n",
          stderr);
      return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  // The App's preferences and databases go where they go under the real host, inside the throwaway home.
  QApplication::setApplicationName("Tavelin");
  QApplication::setApplicationVersion(TAVELIN_VERSION);

  const auto parsed = DemoOptions::parse(QApplication::arguments(), MainWindow::minimumContent);
  if (const auto* why = std::get_if<QString>(&parsed)) return refuse(*why);
  const DemoOptions& options = std::get<DemoOptions>(parsed);
  if (options.planUsed) applyDemoPlan();
  if (auto why = applyDemoTheme(options.theme)) {
    std::fprintf(stderr, "TavelinDemo: %s\n", qPrintable(*why));
    return 1;
  }

  const std::uint64_t seed = options.seed.value_or(FakeMeterPlugin::defaultSeed);
  if (auto why = DemoResults::seed(options.results, seed, QDateTime::currentDateTime())) {
    std::fprintf(stderr, "TavelinDemo: no results history: %s\n", qPrintable(*why));
    return 1;
  }
  std::optional<DemoSpeedTest> testServer;
  if (options.testServer != DemoOptions::TestServer::none) {
    testServer.emplace(options.testServer == DemoOptions::TestServer::failing);
    if (testServer->error()) {
      std::fprintf(stderr, "TavelinDemo: %s\n", qPrintable(*testServer->error()));
      return 1;
    }
  }

  engine::PreferencesStore hostPreferences(engine::PreferencesStore::defaultPath("host"));
  MainWindow window(hostPreferences);
  FakeMeterPlugin meter(window.engineView().registrarFor("MeterPlugin").messenger(), seed);
  meter.planUsed = options.planUsed;
  meter.panelAvailable = !options.noPanel;
  window.show();
  // After showing: a first start places the window at its default size when it is shown.
  if (options.size) window.resize(*options.size);

  if (options.shot) {
    takeScreenshot(window, meter, {*options.shot, options.page, options.runTest, options.waitMs});
  } else if (options.page || options.runTest) {
    FirstFrame::watch([&meter, page = options.page, run = options.runTest] {
      if (page) meter.command("page", *page);
      if (run) meter.command("runTest", 0);
    });
  }
  if (!window.runApp(engine::AppLoader::defaultPath()) && options.shot) {
    // Once the loop runs, so that it ends at once with the failure.
    QTimer::singleShot(0, [] { failScreenshot("the App could not be started"); });
  }
  return QApplication::exec();
}
