#pragma once

#include <memory>

#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/settings_controller.h"
#include "app/core/update_checker.h"
#include "app/data/history_db.h"
#include "app/features/history/history_controller.h"
#include "app/features/live/live_controller.h"
#include "app/features/speedtest/speed_test_controller.h"
#include "app/shell/home_shell.h"
#include "tests/app/core/fake_host.h"
#include "tests/support/await_task.h"

// A home shell in a window of a given size, over the real controllers and a fake host on a real
// channel pipe. The speed test's engine points at a closed local port, so no test traffic leaves the
// machine.
struct ShellFixture {
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  FakeHost host;
  std::shared_ptr<HistoryDb> db = awaitTask(HistoryDb::open(dir.filePath("speed_tests.db")));
  HistoryController history{db};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  ControllerScope* scope = new ControllerScope(window.get());
  HomeShell* shell = nullptr;
  // The website's release description, as the update checker's fetcher hands it over; no traffic.
  std::optional<ReleaseInfo> release;
  int fetches = 0;

  ShellFixture() {
    host.reply("setConfig", true);
    host.reply("startMeter", true);
    host.reply("isMeterRunning", true);
    host.reply("hasMobileData", false);
    host.reply("getToday",
               engine::Map{{"day", "2026-12-16"}, {"wifiRx", 1000}, {"wifiTx", 200}, {"mobileRx", 0}, {"mobileTx", 0}});
    scope->attach(window.get());
    scope->provideLazy<SettingsController>([this] { return new SettingsController(preferences); });
    scope->provideValue(history);
    scope->provideLazy<SpeedTestController>([this] {
      return new SpeedTestController(history, [](int seconds) {
        return std::make_shared<SpeedTestEngine>(std::chrono::seconds(seconds),
                                                 SpeedTestService{QUrl("https://127.0.0.1:9"), {}});
      });
    });
    scope->provideNow(new LiveController());
    scope->provideLazy<UpdateChecker>([this] {
      return new UpdateChecker(
          preferences,
          [this]() -> QCoro::Task<std::optional<ReleaseInfo>> {
            ++fetches;
            co_return std::optional<ReleaseInfo>(release);
          },
          []() -> QCoro::Task<AppVersion> {
            co_return AppVersion{QStringLiteral("1.0.0"), QStringLiteral("1")};
          });
    });
  }

  // Shows the shell in a window of `size`; `makeScreen` replaces the App's screens.
  HomeShell* show(QSize size, FadeIndexedStack::ScreenFactory makeScreen = {}) {
    window->resize(size);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    shell = new HomeShell(window.get(), std::move(makeScreen));
    layout->addWidget(shell);
    window->show();
    return shell;
  }

  SettingsController& settings() { return *scope->find<SettingsController>(); }
  int calls(const std::string& method) const {
    return int(std::count_if(host.calls.begin(), host.calls.end(),
                             [&](const engine::MethodCall& call) { return call.method == method; }));
  }
};
