// The speed test's side of link_accuracy: runs the engine's latency, download and upload against a
// speed-test service on the far side of a shaped link, with a plain TCP connect probe to the same port
// beside the engine's ping, and prints one line of figures for the script to tabulate:
//   ping=ms connect=ms down=Mbit/s down_peak=Mbit/s down_gap=ms down_wall=s up=… up_peak=… …
// `peak` is the highest live rate the screen would show, `gap` the longest time between two progress
// ticks (the worker's stalls), `wall` how long the phase took from start to result; `worker_cpu` and
// `worker_wait` are the seconds the transfer thread ran and waited for a core over both phases.
//   link_probe BASE_URL CA_FILE [seconds]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "app/features/speedtest/speed_test_engine.h"

using namespace std::chrono_literals;

namespace {

// One TCP handshake to `to`, in milliseconds; negative when it failed within 3 s.
double connectMs(const sockaddr_in& to) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const auto began = std::chrono::steady_clock::now();
  int result = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd wait{s, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    result =
        poll(&wait, 1, 3000) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  close(s);
  return result == 0 ? ms : -1;
}

// The median of 16 handshakes after one left out, 40 ms apart, as the engine samples its ping.
double plainConnectMs(const QUrl& base) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(base.port(443)));
  inet_pton(AF_INET, base.host().toLatin1().constData(), &to.sin_addr);
  std::vector<double> samples;
  for (int j = 0; j <= 16; ++j) {
    const double ms = connectMs(to);
    if (j > 0 && ms >= 0) samples.push_back(ms);
    std::this_thread::sleep_for(40ms);
  }
  return SpeedTestEngine::medianOf(samples);
}

// The kernel's scheduling counters of the transfer worker thread: seconds on a core and seconds
// runnable but waiting for one.
std::pair<double, double> workerSchedule() {
  const QDir tasks("/proc/self/task");
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + "/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "speed test") continue;
    QFile stat(tasks.filePath(task + "/schedstat"));
    if (!stat.open(QIODevice::ReadOnly)) break;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    if (fields.size() >= 2) return {fields[0].toDouble() / 1e9, fields[1].toDouble() / 1e9};
  }
  return {-1, -1};
}

struct PhaseLog {
  std::chrono::milliseconds duration;
  double rate = 0;
  double peakLive = 0;
  std::chrono::milliseconds lastTick{0};
  std::chrono::milliseconds longestGap{0};
  double wallSeconds = 0;

  SpeedTestEngine::RateProgress recorder() {
    return [this](double mbps, double fraction) {
      peakLive = std::max(peakLive, mbps);
      const std::chrono::milliseconds at(std::llround(fraction * static_cast<double>(duration.count())));
      longestGap = std::max(longestGap, at - lastTick);
      lastTick = at;
    };
  }

  void print(const char* name) const {
    std::printf(" %s=%.2f %s_peak=%.2f %s_gap=%lld %s_wall=%.3f", name, rate, name, peakLive, name,
                static_cast<long long>(longestGap.count()), name, wallSeconds);
  }
};

std::string millis(const std::optional<double>& value) {
  return value ? QString::number(*value, 'f', 3).toStdString() : std::string("-");
}

QCoro::Task<> measurePhase(SpeedTestEngine& engine, PhaseLog& log, bool upload) {
  QElapsedTimer wall;
  wall.start();
  // Not a conditional inside co_await: g++ 12 starts both of its tasks.
  if (upload) {
    log.rate = co_await engine.measureUpload(log.recorder());
  } else {
    log.rate = co_await engine.measureDownload(log.recorder());
  }
  log.wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
}

QCoro::Task<int> run(QUrl base, QString caFile, std::chrono::milliseconds duration) {
  SpeedTestEngine engine(duration, {base, caFile});
  PhaseLog down{duration};
  PhaseLog up{duration};
  try {
    const Latency latency = co_await engine.measureLatency([](double, double) {});
    const double connect = plainConnectMs(base);
    co_await measurePhase(engine, down, false);
    co_await measurePhase(engine, up, true);
    const auto [cpu, wait] = workerSchedule();
    std::printf("ping=%.3f connect=%.3f loaded_down=%s loaded_up=%s worker_cpu=%.2f worker_wait=%.2f", latency.ping,
                connect, millis(engine.loadedPingDown).c_str(), millis(engine.loadedPingUp).c_str(), cpu, wait);
  } catch (const SpeedTestError& error) {
    std::fprintf(stderr, "speed test failed: %s\n", error.what());
    engine.cancel();
    co_return 1;
  }
  down.print("down");
  up.print("up");
  std::printf("\n");
  engine.cancel();
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: link_probe BASE_URL CA_FILE [seconds]\n");
    return 2;
  }
  const QUrl base(QString::fromLocal8Bit(argv[1]));
  const QString caFile = QString::fromLocal8Bit(argv[2]);
  const std::chrono::seconds duration(argc > 3 ? std::atoi(argv[3]) : 10);
  int status = 1;
  QTimer::singleShot(0, [&] {
    [](QUrl base, QString caFile, std::chrono::milliseconds duration, int& status) -> QCoro::Task<> {
      status = co_await run(base, caFile, duration);
      // Lets the worker thread see its stop before the program ends.
      QTimer::singleShot(200, [] { QCoreApplication::quit(); });
    }(base, caFile, duration, status);
  });
  app.exec();
  return status;
}
