// What the meter costs while nobody looks at it: the meter loop runs for 60 s on the real counters,
// as it does with Tavelin's window closed, and the process's CPU time and resident memory are printed
// beside those of vnstatd (a traffic-metering daemon) measured over the same minute. Also the cost of
// one tick.
//   meter_idle_bench [seconds]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/process_cpu.h"
#include "engine/preferences_store.h"
#include "host/meter/meter_menu_bar.h"
#include "host/meter/meter_plugin.h"
#include "host/metering/usage_store.h"

namespace {

// Runs a real MeterPlugin against a menu bar that displays nothing, and measures it in two stages.
// First tick is called by hand and timed; then the plugin is started and the event loop runs for
// the requested seconds. CPU counters of this process and of an optional vnstatd child are read
// just before and just after that loop, so both figures cover the same interval. The menu bar
// ignores settings and callbacks and reports itself hidden, but remembers the last rates because
// last() must return them.
class IdleMenuBar : public MeterMenuBar {
 public:
  void show() override {}
  void hide() override {}
  bool isVisible() const override { return false; }
  bool canShowItem() const override { return false; }
  void update(double rx, double tx) override { rates = {rx, tx}; }
  std::pair<double, double> last() const override { return rates; }
  void setBits(bool) override {}
  bool bits() const override { return false; }
  void setMode(const QString&) override {}
  QString mode() const override { return "total"; }
  void setStyle(const QString&) override {}
  QString style() const override { return "oneLine"; }
  void setAccent(quint32) override {}
  void showToday(const Usage&) override {}
  void showPlan(const std::optional<PlanStatus>&) override {}
  void setTodayRefresh(std::function<void()>) override {}
  void setOnChange(std::function<void(const QString&, const engine::Value&)>) override {}
  void setOnPanelChange(std::function<void()>) override {}

 private:
  std::pair<double, double> rates;
};

// Parses the VmRSS line of /proc: from "VmRSS:   10240 kB" stol skips the blanks and stops at the
// unit, giving 10240. Returns -1 when the process or the line is not there.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// vnstatd in the foreground with its own database folder; nothing if it is not installed.
pid_t startVnstatd(const QString& folder) {
  const QString config = folder + "/vnstat.conf";
  std::FILE* f = std::fopen(config.toLocal8Bit().constData(), "w");
  if (!f) return -1;
  std::fprintf(f, "DatabaseDir \"%s\"\nUseLogging 0\n", folder.toLocal8Bit().constData());
  std::fclose(f);
  const pid_t pid = fork();
  if (pid == 0) {
    // The -n option keeps the daemon in the foreground, so the forked pid stays the one to measure
    // and to stop. execlp returns only when it fails.
    execlp("vnstatd", "vnstatd", "-n", "--config", config.toLocal8Bit().constData(), static_cast<char*>(nullptr));
    // Leaves without running exit handlers or flushing stdio; with buffered output, the tick line
    // inherited from the parent would otherwise be printed twice.
    _exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  // Declared before the stores that keep files in it, so it is destroyed, and the folder removed,
  // after them.
  QTemporaryDir dir;
  engine::PreferencesStore prefs(dir.filePath("host.json"));
  UsageStore store(dir.filePath("usage.sqlite"));
  IdleMenuBar menuBar;
  auto [host, appEnd] = engine::BinaryMessenger::createPair();
  MeterPlugin::Services services = MeterPlugin::Services::forSystem(store, menuBar, prefs);
  // Has to happen before the services are moved into the plugin, which then runs without a session
  // monitor.
  services.sessionMonitor.reset();
  MeterPlugin meter(*host, std::move(services));

  // One tick: a counter reading and the rate arithmetic.
  std::vector<double> micros;
  // Done before start(), so these calls are not part of the idle measurement.
  for (int i = 0; i < 2000; ++i) {
    const auto start = std::chrono::steady_clock::now();
    meter.tick();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  // With 2000 sorted samples these are indices 1000 and 1980.
  std::printf("tick: median %.1f us, p99 %.1f us\n", micros[micros.size() / 2], micros[micros.size() * 99 / 100]);

  QDir(dir.path()).mkdir("vnstat");
  const pid_t vnstatd = startVnstatd(dir.filePath("vnstat"));
  meter.start();
  // Handles events already queued by start() before the baseline is read, keeping that work out of
  // the idle figure.
  QApplication::processEvents();
  const double selfBefore = cpuSecondsOfSelf();
  const double peerBefore = vnstatd > 0 ? cpuSecondsOf(vnstatd) : -1;
  // Ends the exec() below; the measured interval is the life of that event loop.
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  QApplication::exec();
  const double self = cpuSecondsOfSelf() - selfBefore;
  const double peer = vnstatd > 0 ? cpuSecondsOf(vnstatd) - peerBefore : -1;

  // The share is CPU time over wall time: 0.03 s in 60 s prints as 0.050 %.
  std::printf("meter, %d s: CPU %.3f s = %.3f %% of one core, resident %ld KiB\n", seconds, self, 100 * self / seconds,
              residentKiB(getpid()));
  if (vnstatd > 0 && peer >= 0) {
    std::printf("vnstatd, same %d s: CPU %.3f s = %.3f %% of one core, resident %ld KiB\n", seconds, peer,
                100 * peer / seconds, residentKiB(vnstatd));
    // Stopped only after its memory was read, since /proc loses the figure once it exits. waitpid
    // reaps it and makes sure it has ended before the temporary folder holding its database is
    // removed.
    kill(vnstatd, SIGTERM);
    waitpid(vnstatd, nullptr, 0);
  } else {
    std::printf("vnstatd: not installed, no peer figure\n");
  }
  return 0;
}
