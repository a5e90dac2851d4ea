#include <memory>

#include <QGuiApplication>
#include <QPalette>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/core/app_log.h"
#include "app/core/crash_reporting.h"
#include "app/core/error_hooks.h"
#include "app/core/fonts.h"
#include "app/core/meter_channel.h"
#include "app/core/theme.h"
#include "app/features/live/live_controller.h"
#include "engine/app_entry.h"
#include "engine/preferences_store.h"

namespace {

Brightness desktopBrightness() {
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

void buildRoot(QWidget* host) {
  auto* root = new CorvaneApp(host);
  applyTheme(root, buildTheme(QColor::fromRgba(kDefaultAccent), desktopBrightness()));
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  QObject::connect(root, &CorvaneApp::firstFramePainted, [] { qInfo("App root painted"); });
}

// The start-up sequence, each step awaited before the next; the window shows the root's first frame.
QCoro::Task<> start(QWidget* host) {
  registerFontLicenses();
  AppLog& log = AppLog::instance();
  co_await log.init();
  log.installHooks();
  log.i("App start (release)");
  static engine::PreferencesStore preferences(engine::PreferencesStore::defaultPath("app"));
  co_await CrashReporting::init(preferences);
  buildRoot(host);
  // Live rates are kept from the start, before any screen asks for them.
  new LiveController(MeterChannel::trayShown(), host);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tavelin_app_main(engine::AppContext* context) {
  if (!context || !context->root || !context->messenger) return 1;
  MeterChannel::attach(*context->messenger);
  ErrorHooks::spawn(start(context->root));
  return 0;
}
