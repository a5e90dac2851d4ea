// Opening the Data Usage page on the year view: the time from making the page to its first complete
// frame with the year's bars, over five years of daily rows in a real usage store (SQLite, as the host
// keeps it) that answers the App's "getUsage" through the real channel. Runs on Qt's offscreen platform.
//   usage_screen_bench [runs]      default 20; prints the median and the slowest run
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/meter_channel.h"
#include "app/core/theme/theme.h"
#include "app/features/usage/usage_chart_card.h"
#include "app/features/usage/usage_screen.h"
#include "engine/method_channel.h"
#include "host/metering/usage_store.h"

namespace {

constexpr int kYears = 5;

void seed(UsageStore& store) {
  const QDate today = QDate::currentDate();
  for (QDate day = today.addYears(-kYears); day <= today; day = day.addDays(1)) {
    const std::int64_t base = (200 + (day.dayOfYear() * 37) % 900) * (std::int64_t(1) << 20);
    const bool mobile = day.day() % 9 == 0;
    store.addDaily(UsageStore::dayKey(QDateTime(day, QTime(12, 0))),
                   {base, base / 8, mobile ? base / 3 : 0, mobile ? base / 30 : 0});
  }
}

double openOnce() {
  QWidget window;
  applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::light));
  window.resize(1120, 760);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QElapsedTimer clock;
  clock.start();
  auto* screen = new UsageScreen(&window);
  screen->_setQuery(screen->query().withPeriod(UsagePeriod::year));
  layout->addWidget(screen);
  window.show();
  const bool loaded = QTest::qWaitFor(
      [&] { return !screen->isLoading() && screen->buckets().size() == 12 && screen->chartCard()->isVisible(); }, 5000);
  if (!loaded) return -1;
  window.grab();  // the first complete frame
  return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

  QTemporaryDir dir;
  UsageStore store(dir.filePath("usage.sqlite"));
  seed(store);
  auto [host, appEnd] = engine::BinaryMessenger::createPair();
  engine::MethodChannel(*host, MeterChannel::channelName)
      .setMethodCallHandler([&](const engine::MethodCall& call, engine::MethodResult result) {
        if (call.method == "getUsage")
          result.success(store.range(call.arguments["from"].stringOr(""), call.arguments["to"].stringOr("")));
        else if (call.method == "hasMobileData")
          result.success(true);
        else
          result.notImplemented();
      });
  MeterChannel::attach(*appEnd);

  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double ms = openOnce();
    if (ms < 0) {
      std::fprintf(stderr, "usage_screen_bench: the year did not load\n");
      return 1;
    }
    times.push_back(ms);
  }
  MeterChannel::detach();
  std::sort(times.begin(), times.end());
  std::printf(
      "usage page, year view over %d years of days: first complete frame median %.1f ms, slowest %.1f ms "
      "(%d runs)\n",
      kYears, times[times.size() / 2], times.back(), runs);
  return 0;
}
