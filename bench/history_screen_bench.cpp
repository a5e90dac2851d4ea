// The History page over 5,000 stored results: the time from making the page to its first frame in a
// 480 × 800 and a 1200 × 800 window (median of 7), the load of the results from the database, and a
// scroll through the whole list that counts the tiles built against those on screen.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/theme.h"
#include "app/features/history/history_controller.h"
#include "app/features/history/history_screen.h"
#include "app/features/history/tile_list.h"

namespace {

// Writes rows straight into the SQLite file, loads them through a HistoryController, then builds
// the page around that one loaded controller again and again. fill creates no table, so main opens
// the file through HistoryDb before calling it. The settings and history controllers are shared by
// all pages and outlive them. The seven timed runs per window size each use a fresh page, and one
// more page serves the scroll.
constexpr int kResults = 5000;

// Stores the results in one transaction, as many past tests would have left them.
bool fill(const QString& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
  // Without the explicit transaction SQLite would commit, and sync to disk, once per row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO tests (ts, download, upload, ping, jitter, net, server, ip, data_used) "
                     "VALUES (?, ?, ?, 12.5, 1.5, 'wifi', 'FRA', '203.0.113.9', 250000000)",
                     -1, &insert, nullptr);
  const qint64 newest = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < kResults; ++i) {
    // A stepped statement must be reset before it takes new bindings; on the first pass this does
    // nothing.
    sqlite3_reset(insert);
    // Rows go back one hour each, so i = 24 lies exactly one day before the newest and the whole
    // set spans about 208 days.
    sqlite3_bind_int64(insert, 1, newest - qint64(i) * 3'600'000);
    // Spreads the values without a random source, so runs are comparable: downloads stay within 50
    // to 949, and i = 25 gives 50 + 925 % 900 = 75.
    sqlite3_bind_double(insert, 2, 50 + (i * 37) % 900);
    sqlite3_bind_double(insert, 3, 10 + (i * 13) % 200);
    sqlite3_step(insert);
  }
  // sqlite3_close refuses a connection that still has unfinalized statements, so this comes first.
  sqlite3_finalize(insert);
  const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Keeps the event loop turning until `done` holds or 30 s have passed, since asynchronous work
// needs events to advance. The last call of `done` decides the result, so a timeout returns false.
bool wait(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Owns the window; `screen` is a child widget that Qt deletes with it, so the pointer must not be
// used after the window is gone.
struct Page {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  HistoryScreen* screen = nullptr;
};

// Makes the page in a window of `size` and draws its first frame; milliseconds taken.
double openPage(Page& page, QSize size, SettingsController& settings, HistoryController& history) {
  applyTheme(page.window.get(), buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::dark));
  // The controllers are attached to the window before the screen is made inside it, and before the
  // clock starts, so this setup is not part of the figure.
  auto* scope = new ControllerScope(page.window.get());
  scope->provideValue(settings);
  scope->provideValue(history);
  scope->attach(page.window.get());
  page.window->resize(size);
  QElapsedTimer clock;
  clock.start();
  auto* layout = new QVBoxLayout(page.window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  page.screen = new HistoryScreen(page.window.get());
  layout->addWidget(page.screen);
  page.window->show();
  page.window->grab();  // lays the page out and paints every visible part once
  return clock.nsecsElapsed() / 1e6;
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; with 7 it returns
// index 3, and an even count gives the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication, which picks its platform plugin when constructed; a value
  // from the environment wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("speed_tests.db");
  std::shared_ptr<HistoryDb> db = QCoro::waitFor(HistoryDb::open(path));
  if (!fill(path)) {
    std::fprintf(stderr, "history_screen_bench: cannot fill %s\n", qPrintable(path));
    return 1;
  }
  QElapsedTimer loading;
  // Started before the controller is made, because its construction sets the load going.
  loading.start();
  HistoryController history(db);
  if (!wait([&] { return history.loaded(); })) return 1;
  std::printf("load of %d results from the database: %.1f ms\n", kResults, loading.nsecsElapsed() / 1e6);

  engine::PreferencesStore preferences(dir.filePath("app.json"));
  SettingsController settings(preferences);
  for (QSize size : {QSize(480, 800), QSize(1200, 800)}) {
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
      // Destroyed at the end of each pass, after its time was taken, so no run reuses widgets from
      // the one before.
      Page page;
      times.push_back(openPage(page, size, settings, history));
    }
    std::printf("open to first frame, %dx%d window: median %.1f ms (best %.1f, worst %.1f)\n", size.width(),
                size.height(), median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
  }

  Page page;
  openPage(page, {480, 800}, settings, history);
  TileList* list = page.screen->list();
  auto* scroll = page.screen->findChild<QScrollArea*>();
  QScrollBar* bar = scroll->verticalScrollBar();
  // Tiles built for the first frame are subtracted later, leaving only those the scroll caused.
  const int before = list->tilesBuilt();
  qsizetype most = 0;
  int steps = 0;
  QElapsedTimer scrolling;
  scrolling.start();
  // The maximum is read again on every pass, so a range that changes during the scroll is
  // followed.
  for (int at = 0; at <= bar->maximum(); at += bar->singleStep() * 3, ++steps) {
    // No events are processed in this loop, so the step time covers what setValue triggers
    // directly, not later painting.
    bar->setValue(at);
    most = std::max(most, list->tiles().size());
  }
  const double perStep = scrolling.nsecsElapsed() / 1e6 / std::max(1, steps);
  std::printf("scroll through %d results in %d steps: %.3f ms a step, at most %lld tiles alive, %d tiles built\n",
              kResults, steps, perStep, static_cast<long long>(most), list->tilesBuilt() - before);
  return 0;
}
