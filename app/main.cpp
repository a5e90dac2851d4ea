#include <QVBoxLayout>

#include "app/app.h"
#include "app/core/app_log.h"
#include "app/core/crash_reporting.h"
#include "app/core/error_hooks.h"
#include "app/core/meter_channel.h"
#include "app/core/theme/fonts.h"
#include "app/core/update_fetch.h"
#include "app/data/history_db.h"
#include "app/features/settings/licences_page.h"
#include "engine/app_entry.h"
#include "engine/preferences_store.h"

namespace {

void showRoot(QWidget* host, QWidget* root) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  if (auto* app = root->findChild<CorvaneApp*>())
    QObject::connect(app, &CorvaneApp::firstFramePainted, [] { qInfo("App root painted"); });
}

// The start-up sequence, each step awaited before the next; the window shows the root's first frame.
QCoro::Task<> start(QWidget* host) {
  registerFontLicenses();
  registerComponentLicenses();
  AppLog& log = AppLog::instance();
  co_await log.init();
  log.installHooks();
  log.i("App start (release)");
  static engine::PreferencesStore preferences(engine::PreferencesStore::defaultPath("app"));
  co_await CrashReporting::init(preferences);
  std::shared_ptr<HistoryDb> db = co_await HistoryDb::open();
  showRoot(host, createApp(preferences, std::move(db)));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tavelin_app_main(engine::AppContext* context) {
  if (!context || !context->root || !context->messenger) return 1;
  // Here on the main thread, before the update check or a speed test starts curl on a worker.
  initHttp();
  MeterChannel::attach(*context->messenger);
  // Host commands are answered from the start; those that come before the shell are held for it.
  MeterChannel::_listenToNative();
  ErrorHooks::spawn(start(context->root));
  return 0;
}
