#pragma once

#include <memory>

#include <QHBoxLayout>
#include <QTemporaryDir>

#include "app/controller_scope.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/theme.h"
#include "app/features/history/history_controller.h"
#include "app/features/history/history_screen.h"
#include "tests/support/await_task.h"

// The history screen in a themed window over a real results database and real controllers.
struct HistoryFixture {
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  SettingsController settings{preferences};
  std::unique_ptr<HistoryController> history;
  std::unique_ptr<QWidget> window;
  HistoryScreen* screen = nullptr;

  HistoryFixture() {
    history = std::make_unique<HistoryController>(awaitTask(HistoryDb::open(dir.filePath("speed_tests.db"))));
    runUntil([&] { return history->loaded(); });
  }
  ~HistoryFixture() { window.reset(); }

  // `count` results an hour apart, the newest at 5 Mar 2025 14:05; the i-th (from 0, newest first)
  // downloads 100 + i Mbit/s.
  void store(int count) {
    const QDateTime newest(QDate(2025, 3, 5), QTime(14, 5));
    for (int i = count - 1; i >= 0; --i) {
      SpeedTestResult r;
      r.time = newest.addSecs(-3600LL * i);
      r.download = 100 + i;
      r.upload = 20;
      r.ping = 11;
      r.jitter = 1.5;
      r.net = i % 2 ? "ethernet" : "wifi";
      r.server = "FRA";
      r.ip = "203.0.113.7";
      r.dataUsed = 150'000'000;
      awaitTask(history->add(r));
    }
  }

  // A window of `size` whose left `beside` pixels stand for the App's navigation, as in the real window.
  HistoryScreen* open(QSize size, Brightness brightness = Brightness::dark, int beside = 0) {
    window = std::make_unique<QWidget>();
    applyTheme(window.get(), buildTheme(QColor::fromRgba(kDefaultAccent), brightness));
    auto* scope = new ControllerScope(window.get());
    scope->provideValue(settings);
    scope->provideValue(*history);
    scope->attach(window.get());
    auto* layout = new QHBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (beside > 0) {
      auto* navigation = new QWidget;
      navigation->setFixedWidth(beside);
      layout->addWidget(navigation);
    }
    screen = new HistoryScreen(window.get());
    layout->addWidget(screen);
    window->resize(size);
    window->show();
    drainEvents();
    return screen;
  }
};
