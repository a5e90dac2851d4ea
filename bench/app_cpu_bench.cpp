// What the App costs: the time from loading libApp.so to the App's first frame, and the process's
// CPU share with the window shown on the Live page while live samples stream, then with the window
// hidden as when Tavelin is closed to the tray; then the UI thread's share while the Speed Test page
// shows a whole test against a local HTTPS stand-in for the service; then the Live page shown again on
// an idle link: every sample zero, measured once the minute of earlier samples has scrolled out of the
// graph. The App runs in the demo host against its made-up meter, under a virtual X server of its own
// when Xvfb is installed, else on Qt's offscreen platform.
//   app_cpu_bench [seconds]      each measurement lasts this long, default 30
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include "bench/process_cpu.h"
#include "bench/virtual_display.h"
#include "engine/app_loader.h"
#include "engine/engine_view.h"
#include "engine/event_channel.h"
#include "engine/meter_protocol.h"
#include "engine/preferences_store.h"
#include "host/app/main_window.h"
#include "host/demo/demo_home.h"
#include "host/demo/demo_speed_test.h"
#include "host/demo/fake_meter.h"
#include "host/demo/first_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

// The share of one core that this process (and the X server, when there is one) used over `seconds`.
void measure(const char* what, int seconds, double target, const std::function<bool()>& streaming,
             const std::optional<Xvfb>& x) {
  const double before = cpuSecondsOfSelf();
  const double serverBefore = x ? cpuSecondsOf(x->pid) : 0;
  runFor(seconds * 1000);
  const double share = 100 * (cpuSecondsOfSelf() - before) / seconds;
  std::printf("%-34s %6.2f %% of one core   (target under %.1f %%: %s)\n", what, share, target,
              share < target ? "met" : "MISSED");
  if (x)
    std::printf("%-34s %6.2f %% of one core\n", "  the X server meanwhile",
                100 * (cpuSecondsOf(x->pid) - serverBefore) / seconds);
  std::printf("%-34s %s\n", "  live samples streaming", streaming() ? "yes" : "no");
}

// Stands in for the demo meter's live stream: one all-zero sample a second while the App listens.
class IdleLink {
 public:
  explicit IdleLink(engine::BinaryMessenger& messenger) : live(messenger, meter_protocol::liveChannel) {
    ticker.setInterval(1000);
    QObject::connect(&ticker, &QTimer::timeout, [this] {
      if (sink)
        sink->success(engine::Map{{meter_protocol::live::rx, 0.0},
                                  {meter_protocol::live::tx, 0.0},
                                  {meter_protocol::live::net, "wifi"},
                                  {meter_protocol::live::ts, QDateTime::currentMSecsSinceEpoch()}});
    });
    live.setStreamHandler({
        [this](const engine::Value&, engine::EventSink events) -> std::optional<engine::MethodReply> {
          sink = events;
          ticker.start();
          return std::nullopt;
        },
        [this](const engine::Value&) -> std::optional<engine::MethodReply> {
          sink.reset();
          ticker.stop();
          return std::nullopt;
        },
    });
  }
  ~IdleLink() { live.setStreamHandler({}); }
  bool streaming() const { return sink.has_value(); }

 private:
  engine::EventChannel live;
  QTimer ticker;
  std::optional<engine::EventSink> sink;
};

// The UI thread's share of one core while a speed test runs, from the run-test command for `seconds`:
// latency and both transfers of 6 s each (the stand-in sets the App's shortest test). The worker thread
// and the local server are left out; the whole process is shown beside it.
void measureTest(int seconds, double target, FakeMeterPlugin& meter, pid_t uiThread) {
  const double before = cpuSecondsOfThread(uiThread);
  const double processBefore = cpuSecondsOfSelf();
  meter.command("runTest", 0);
  runFor(seconds * 1000);
  const double share = 100 * (cpuSecondsOfThread(uiThread) - before) / seconds;
  std::printf("%-34s %6.2f %% of one core   (target under %.1f %%: %s)\n", "speed test running, UI thread", share,
              target, share < target ? "met" : "MISSED");
  std::printf("%-34s %6.2f %% of one core\n", "  the whole process meanwhile",
              100 * (cpuSecondsOfSelf() - processBefore) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const std::optional<Xvfb> x = startXvfb("1920x1080");
  if (x) {
    setenv("DISPLAY", x->display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const DemoHome home;
  // No session bus to autolaunch: one would outlive the benchmark.
  const std::string noBus = "unix:path=" + home.path().toStdString() + "/no-bus";
  setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 0);

  int status = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tavelin");
    std::printf("platform: %s\n", x ? ("Xvfb " + x->display).c_str() : "offscreen (Xvfb not found)");

    engine::PreferencesStore hostPreferences(engine::PreferencesStore::defaultPath("host"));
    MainWindow window(hostPreferences);
    FakeMeterPlugin meter(window.engineView().registrarFor("MeterPlugin").messenger());
    const DemoSpeedTest testServer(false);
    if (testServer.error()) std::fprintf(stderr, "app_cpu_bench: %s\n", qPrintable(*testServer.error()));
    window.show();

    std::optional<double> firstFrameMs;
    QEventLoop started;
    const auto loadStart = Clock::now();
    FirstFrame::watch([&] {
      firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
      started.quit();
    });
    QTimer::singleShot(60000, &started, &QEventLoop::quit);
    if (window.runApp(engine::AppLoader::defaultPath())) started.exec();
    if (!firstFrameMs) {
      std::fprintf(stderr, "app_cpu_bench: the App drew no first frame\n");
      status = 1;
    } else {
      std::printf("%-34s %6.0f ms\n", "start to the App's first frame", *firstFrameMs);
      meter.command("page", 0);
      runFor(3000);  // entrance animations and the first samples
      const auto demoStreaming = [&] { return meter.streaming(); };
      measure("window shown, Live page", seconds, 5.0, demoStreaming, x);
      window.hide();
      runFor(2000);
      measure("window hidden", seconds, 0.5, demoStreaming, x);
      if (!testServer.error()) {
        window.show();
        meter.command("page", 1);
        runFor(2000);
        measureTest(12, 10.0, meter, gettid());
        meter.command("page", 0);
        window.hide();
        runFor(2000);
      }
      // The hidden App has stopped listening; shown again, it listens to the idle link instead.
      IdleLink idle(window.engineView().registrarFor("MeterPlugin").messenger());
      window.show();
      runFor(63000);  // the graph's minute of earlier samples scrolls out
      const auto idleStreaming = [&] { return idle.streaming(); };
      measure("window shown, Live page, idle link", seconds, 1.0, idleStreaming, x);
    }
  }
  if (x) {
    kill(x->pid, SIGTERM);
    waitpid(x->pid, nullptr, 0);
  }
  return status;
}
