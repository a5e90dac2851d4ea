// Download throughput of the speed test's transfer engine over loopback, next to curl fetching the
// same number of bytes from the same local HTTPS server in the same run: a speed test should measure
// the link, not itself, so the ratio should be close to 1 (or above, as curl's figure includes its
// own start-up).
//   transfer_bench [seconds]
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include "app/features/speedtest/speed_test_engine.h"
#include "tests/app/features/speedtest/test_server.h"

using namespace std::chrono_literals;

namespace {

struct Figure {
  double mbps;
  qint64 bytes;
  double seconds;
};

QCoro::Task<Figure> engineDownload(const TestServer& server, const TestCertificates& certificates,
                                   std::chrono::milliseconds duration) {
  SpeedTestEngine engine(duration, {server.base(), certificates.caFile()});
  QElapsedTimer wall;
  wall.start();
  const SpeedTestEngine::RateProgress ignore = [](double, double) {};
  const double rate = co_await engine.measureDownload(ignore);
  const double seconds = static_cast<double>(wall.elapsed()) / 1000;
  engine.cancel();
  co_return Figure{rate, engine.dataUsed, seconds};
}

// curl fetches `bytes` in six parallel HTTP/1.1 requests, as the engine does.
Figure curlDownload(const TestServer& server, const TestCertificates& certificates, qint64 bytes) {
  QStringList arguments{"-sS", "--fail", "--http1.1", "-Z", "--parallel-max", "6", "--cacert", certificates.caFile()};
  for (int i = 0; i < 6; ++i) {
    arguments << "-o"
              << "/dev/null" << QStringLiteral("%1/__down?bytes=%2").arg(server.base().toString()).arg(bytes / 6);
  }
  QProcess curl;
  QElapsedTimer wall;
  wall.start();
  curl.start("curl", arguments);
  curl.waitForFinished(-1);
  const double seconds = static_cast<double>(wall.elapsed()) / 1000;
  if (curl.exitCode() != 0) std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
  const qint64 fetched = bytes / 6 * 6;
  return {static_cast<double>(fetched) * 8 / seconds / 1e6, fetched, seconds};
}

QCoro::Task<> run(std::chrono::milliseconds duration) {
  TestCertificates certificates;
  TestServer server(certificates, {});
  const Figure engine = co_await engineDownload(server, certificates, duration);
  const Figure curl = curlDownload(server, certificates, engine.bytes);
  const double engineOverall = static_cast<double>(engine.bytes) * 8 / engine.seconds / 1e6;
  std::printf("engine   %9.1f Mbit/s measured (after warm-up), %9.1f Mbit/s overall: %lld bytes in %.2f s\n",
              engine.mbps, engineOverall, static_cast<long long>(engine.bytes), engine.seconds);
  std::printf("curl     %9.1f Mbit/s: %lld bytes in %.2f s\n", curl.mbps, static_cast<long long>(curl.bytes),
              curl.seconds);
  std::printf("ratio    %9.2f (engine measured / curl)\n", engine.mbps / curl.mbps);
  std::printf("ratio    %9.2f (engine overall / curl)\n", engineOverall / curl.mbps);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 6;
  QTimer::singleShot(0, [seconds] {
    [](std::chrono::milliseconds duration) -> QCoro::Task<> {
      co_await run(duration);
      QCoreApplication::quit();
    }(std::chrono::seconds(seconds));
  });
  return app.exec();
}
