#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrl>

#include "app/features/speedtest/http_client.h"
#include "app/features/speedtest/loaded_latency.h"
#include "app/features/speedtest/server_info.h"
#include "app/features/speedtest/speed_test_error.h"
#include "app/features/speedtest/transfer_thread.h"

// The speed-test service. Tests point the engine at a local server and trust its own CA this way;
// certificate checks stay on.
struct SpeedTestService {
  static inline const QUrl defaultBase{QStringLiteral("https://speed.cloudflare.com")};

  QUrl base = defaultBase;
  QString caFile;  // certificates to trust instead of the system's; empty for the real service
};

struct Latency {
  double jitter = 0;  // ms
  double ping = 0;    // ms
};

// The measurements of one speed test: latency, then download, then upload, each awaited before the
// next. Made for one run and thrown away afterwards; a cancelled engine is not reused. Everything runs
// on the main thread except the transfers, which run on one worker thread. Keep the engine alive
// until every call awaited on it has returned.
class SpeedTestEngine {
 public:
  using LatencyProgress = std::function<void(double fraction, double sampleMs)>;
  using RateProgress = std::function<void(double mbps, double fraction)>;

  explicit SpeedTestEngine(std::chrono::milliseconds duration, SpeedTestService service = {});
  ~SpeedTestEngine();
  SpeedTestEngine(const SpeedTestEngine&) = delete;
  SpeedTestEngine& operator=(const SpeedTestEngine&) = delete;

  // Ping and jitter from 16 timed TCP handshakes after one warm-up; fails with a SpeedTestError.
  QCoro::Task<Latency> measureLatency(LatencyProgress onProgress);
  // Mbit/s over six parallel connections for `duration` each; fail with a SpeedTestError. While each
  // runs, the latency is sampled on the side (`loadedPingDown`, `loadedPingUp`), once
  // `measureLatency` has found the server's address.
  QCoro::Task<double> measureDownload(RateProgress onProgress);
  QCoro::Task<double> measureUpload(RateProgress onProgress);

  // Stops everything at once; the call in flight ends quietly. Safe at any time, more than once.
  void cancel();

  static double jitterOf(const std::vector<double>& samples);
  static std::vector<double> withoutRetransmits(const std::vector<double>& samples);
  static double medianOf(const std::vector<double>& samples);

  void _readServerInfo(const ServerInfo& info);

  std::chrono::milliseconds duration;
  int streams = 6;
  QUrl base;
  QString caFile;
  bool cancelled = false;
  std::vector<std::shared_ptr<HttpClient>> clients;
  std::unique_ptr<TransferThread> transfers;
  qint64 dataUsed = 0;
  std::optional<QString> colo;
  std::optional<QString> city;
  std::optional<QString> ip;
  // Median latency (ms) while the download and while the upload ran; absent when no sample was taken.
  std::optional<double> loadedPingDown;
  std::optional<double> loadedPingUp;

 private:
  // Where the latency is measured: the service's address and port.
  struct PingTarget {
    QHostAddress address;
    quint16 port = 0;
  };

  std::shared_ptr<HttpClient> _newClient();
  void _closeClient(const std::shared_ptr<HttpClient>& client);
  QCoro::Task<> _probe();
  QCoro::Task<QHostAddress> _resolve();
  QCoro::Task<double> _measure(RateProgress onProgress, bool upload);
  // Ends the sampling of the phase that just ran: its median, absent without samples.
  std::optional<double> _endLoaded();

  std::optional<PingTarget> pingTarget;          // known once `measureLatency` has resolved it
  std::unique_ptr<LoadedLatencySampler> loaded;  // of the transfer phase in progress
  QPointer<QTcpSocket> connecting;               // the latency connect in flight, dropped by cancel
};
