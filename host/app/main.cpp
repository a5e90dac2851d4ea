#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "engine/app_loader.h"
#include "engine/preferences_store.h"
#include "host/app/main_window.h"
#include "host/app/quit_signals.h"

namespace {

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"); }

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
  quitOnSignals(app);

  engine::PreferencesStore preferences(engine::PreferencesStore::defaultPath("host"));
  MainWindow window(preferences);
  window.show();
  window.runApp(engine::AppLoader::defaultPath());
  return QApplication::exec();
}
