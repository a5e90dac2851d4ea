// Opening the Data Usage page on the year view: the time from making the page to its first complete
// frame with the year's bars, over five years of daily rows in a real usage store (SQLite, as the host
// keeps it) that answers the App's "getUsage" through the real channel. Runs on Qt's offscreen platform.
//   usage_screen_bench [runs]      default 20; prints the median and the slowest run
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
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
    store.addDaily(usageDayKey(QDateTime(day, QTime(12, 0))),
                   {base, base / 8, mobile ? base / 3 : 0, mobile ? base / 30 : 0});
  }
}

// CPU time of this process in milliseconds: on a busy machine it shows the work apart from the wait.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
};

std::optional<Run> openOnce() {
  QWidget window;
  applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::light));
  window.resize(1120, 760);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QElapsedTimer clock;
  clock.start();
  const double cpuStart = cpuMs();
  auto* screen = new UsageScreen(&window);
  screen->_setQuery(screen->query().withPeriod(UsagePeriod::year));
  layout->addWidget(screen);
  window.show();
  // Events are handled as they come, without the polling pauses of a test wait.
  QElapsedTimer limit;
  limit.start();
  const auto shown = [&] {
    return !screen->isLoading() && screen->buckets().size() == 12 && screen->chartCard()->isVisible();
  };
  while (!shown() && limit.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const bool loaded = shown();
  if (!loaded) return std::nullopt;
  window.grab();  // the first complete frame
  return Run{double(clock.nsecsElapsed()) / 1e6, cpuMs() - cpuStart};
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

  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    const std::optional<Run> run = openOnce();
    if (!run) {
      std::fprintf(stderr, "usage_screen_bench: the year did not load\n");
      return 1;
    }
    wall.push_back(run->wallMs);
    cpu.push_back(run->cpuMs);
  }
  MeterChannel::detach();
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf(
      "usage page, year view over %d years of days, first complete frame (%d runs): median %.1f ms, "
      "slowest %.1f ms; CPU time median %.1f ms, slowest %.1f ms\n",
      kYears, runs, wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2], cpu.back());
  return 0;
}
