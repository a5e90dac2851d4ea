/*
 * Measures latency, then the download and upload rates. measureLatency sends a small HTTP request,
 * resolves the host and times bare TCP connects to that address; it leaves the address in
 * `pingTarget`, which the transfers need to sample latency under load. Both transfer directions go
 * through _measure and share one worker thread, started by the first of them. A cancel() can come
 * during a wait, so `cancelled` is tested afterwards and the result may be zeros, which the caller
 * must discard. `dataUsed` adds up over the steps.
 */
#include "app/features/speedtest/speed_test_engine.h"

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotimer.h>
#include <QHostInfo>

#include "app/features/speedtest/phase_rate.h"
#include "app/features/speedtest/tcp_handshake.h"

using namespace std::chrono_literals;

namespace {

constexpr int latencySamples = 16;
constexpr int skippedFailures = 3;
constexpr auto probeStageLimit = 10s;
constexpr auto resolveLimit = 10s;
constexpr auto connectLimit = 3s;
constexpr auto samplePause = 40ms;
constexpr qint64 probeBytes = 600;    // estimated wire bytes of the warm-up request and its response head
constexpr qint64 connectBytes = 240;  // estimated wire bytes of one TCP handshake and close

}  // namespace

SpeedTestEngine::SpeedTestEngine(std::chrono::milliseconds duration, SpeedTestService service)
    : duration(duration), base(std::move(service.base)), caFile(std::move(service.caFile)) {}

SpeedTestEngine::~SpeedTestEngine() = default;

QCoro::Task<Latency> SpeedTestEngine::measureLatency(LatencyProgress onProgress) {
  co_await _probe();
  if (cancelled) co_return Latency{};
  // Resolved once up front, so the timings below include no name lookup and go to one address.
  const QHostAddress address = co_await _resolve();
  const auto port = static_cast<quint16>(base.port(base.scheme() == "http" ? 80 : 443));
  pingTarget = PingTarget{address, port};

  std::vector<double> samples;
  int failures = 0;
  // 17 connects in all. A failed one uses up its turn and the fourth failure ends the measurement,
  // so a run that gets through yields at least 13 samples.
  for (int attempt = 0; attempt <= latencySamples && !cancelled; ++attempt) {
    std::optional<SpeedTestError> failure;
    std::chrono::microseconds took{0};
    try {
      took = co_await timeHandshake(address, port, connectLimit, connecting);
    } catch (const SpeedTestError& error) {
      failure = error;
    }
    if (failure) {
      // cancel() aborts the connect in flight, which arrives here as a failure but must not count
      // as one of the network's.
      if (cancelled) break;
      if (++failures > skippedFailures) throw *failure;
      continue;
    }
    dataUsed += connectBytes;
    if (attempt == 0) continue;  // the first connect pays for set-up costs and is left out
    samples.push_back(static_cast<double>(took.count()) / 1000);
    onProgress(static_cast<double>(attempt) / latencySamples, samples.back());
    co_await QCoro::sleepFor(samplePause);
  }
  if (samples.empty()) throw SpeedTestError(SpeedTestError::Kind::socket, "No latency samples");
  const auto kept = withoutRetransmits(samples);
  co_return Latency{jitterOf(kept), medianOf(kept)};
}

QCoro::Task<double> SpeedTestEngine::measureDownload(RateProgress onProgress) {
  return _measure(std::move(onProgress), false);
}

QCoro::Task<double> SpeedTestEngine::measureUpload(RateProgress onProgress) {
  return _measure(std::move(onProgress), true);
}

void SpeedTestEngine::cancel() {
  // The flag goes first so that a coroutine woken by the stops below sees it. The list is emptied
  // before closing, since _closeClient erases from it. `loaded` and `transfers` are stopped but
  // kept, because _measure still uses them when its wait ends.
  cancelled = true;
  for (const auto& client : std::exchange(clients, {})) client->close();
  if (connecting) connecting->abort();
  if (loaded) loaded->stop();
  if (transfers) transfers->stop();
}

// The mean step between neighbours, so the order of the samples matters: 10, 14, 11 give (4 + 3) /
// 2 = 3.5.
double SpeedTestEngine::jitterOf(const std::vector<double>& samples) {
  if (samples.size() < 2) return 0;
  double sum = 0;
  for (size_t i = 1; i < samples.size(); ++i) sum += std::abs(samples[i] - samples[i - 1]);
  return sum / static_cast<double>(samples.size() - 1);
}

// A connect whose SYN was lost takes a retransmission timeout longer; such samples say nothing about
// the path and are dropped, unless too few samples would remain.
std::vector<double> SpeedTestEngine::withoutRetransmits(const std::vector<double>& samples) {
  if (samples.size() < 4) return samples;
  auto sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  const double m = sorted[sorted.size() / 2];
  std::vector<double> kept;
  // A sample must pass both limits to be dropped. With a median of 20 ms, 1020 goes, but 150
  // stays: it is over 60, yet not over 220.
  std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept),
               [m](double s) { return !(s > 3 * m && s > m + 200); });
  return kept.size() < 3 ? samples : kept;
}

double SpeedTestEngine::medianOf(const std::vector<double>& samples) {
  if (samples.empty()) return 0;
  auto sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  const size_t middle = sorted.size() / 2;
  // An even count averages the middle two: 10, 20, 30, 40 give 25.
  return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The first response to give a value wins, and a missing one is left for later responses to fill.
// A ray of "8a1b-ams" gives the code "AMS".
void SpeedTestEngine::_readServerInfo(const ServerInfo& info) {
  if (!colo && info.ray && info.ray->contains('-')) colo = info.ray->mid(info.ray->lastIndexOf('-') + 1).toUpper();
  if (!city) city = info.city;
  if (!ip) ip = info.ip;
}

std::shared_ptr<HttpClient> SpeedTestEngine::_newClient() {
  // Listed in `clients` while in use, so that cancel() can close it.
  clients.push_back(_httpClient(caFile));
  return clients.back();
}

void SpeedTestEngine::_closeClient(const std::shared_ptr<HttpClient>& client) {
  client->close();
  std::erase(clients, client);
}

QCoro::Task<> SpeedTestEngine::_probe() {
  const auto client = _newClient();
  QUrl target = base;
  target.setPath("/__down");
  target.setQuery("bytes=0");
  HttpRequest request;
  request.url = target;
  request.stageLimit = probeStageLimit;
  qint64 bodyBytes = 0;
  request.onChunk = [&bodyBytes](const char*, size_t size) {
    bodyBytes += static_cast<qint64>(size);
    return true;
  };
  std::optional<SpeedTestError> failure;
  HttpHead head;
  try {
    const auto transfer = client->start(std::move(request));
    head = co_await transfer->result;
  } catch (const SpeedTestError& error) {
    failure = error;
  }
  // The client is closed on both paths, which is why the error is held back and thrown afterwards.
  _closeClient(client);
  if (failure) throw *failure;
  // Any answer shows the server is there, and a busy one (429, 503) still names its data centre; the
  // transfers report their own status errors.
  dataUsed += probeBytes + bodyBytes;
  _readServerInfo(_serverInfo(head.headers));
}

QCoro::Task<QHostAddress> SpeedTestEngine::_resolve() {
  QObject context;
  Completion<QHostInfo> found;
  // `context` dies with this coroutine, so an answer that comes after the limit is not delivered.
  QHostInfo::lookupHost(base.host(), &context, [found](const QHostInfo& info) mutable { found.complete(info); });
  const auto info = co_await found.within(resolveLimit);
  if (!info) throw SpeedTestError(SpeedTestError::Kind::timeout, "Looking up the test server timed out");
  const auto addresses = info->addresses();
  if (info->error() != QHostInfo::NoError || addresses.isEmpty()) {
    throw SpeedTestError(SpeedTestError::Kind::socket, info->errorString().toStdString());
  }
  // IPv4 is preferred; without such an address the first one found is used.
  const auto ipv4 = std::find_if(addresses.begin(), addresses.end(),
                                 [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
  co_return ipv4 != addresses.end() ? *ipv4 : addresses.first();
}

QCoro::Task<double> SpeedTestEngine::_measure(RateProgress onProgress, bool upload) {
  if (cancelled) co_return 0.0;
  if (!transfers) {
    const TransferThread::ServerInfoHandler onServerInfo = [this](const ServerInfo& info) { _readServerInfo(info); };
    transfers = co_await TransferThread::spawn(onServerInfo);
    // A cancel during the spawn found no `transfers` to stop, so the new thread is stopped here.
    if (cancelled) {
      transfers->stop();
      co_return 0.0;
    }
  }
  PhaseRate rate(duration);
  // Named rather than temporary: g++ 12 destroys some temporaries of a co_await expression twice.
  const Start start{upload, duration, streams, base, caFile};
  const TransferThread::TickHandler onTick = [&](const Tick& tick) {
    const auto live = rate.onTick(tick.elapsed, tick.bytes);
    onProgress(live.mbps, live.fraction);
  };
  if (pingTarget) loaded = std::make_unique<LoadedLatencySampler>(pingTarget->address, pingTarget->port, duration);
  const Totals totals = co_await transfers->run(start, onTick);
  // Ended before the cancel check, so a cancelled phase also drops its sampler and counts the
  // bytes spent.
  const std::optional<double> loadedPing = _endLoaded();
  dataUsed += totals.bytes;
  if (cancelled) co_return 0.0;
  (upload ? loadedPingUp : loadedPingDown) = loadedPing;
  // An HTTP error fails the phase even if bytes moved; other failures do so just when no byte got
  // through.
  if (totals.httpError) throw *totals.httpError;
  if (totals.bytes == 0 && totals.failures > 0) {
    throw totals.error.value_or(SpeedTestError(SpeedTestError::Kind::socket, "Transfer failed"));
  }
  co_return rate.finalRate(totals.elapsed, totals.bytes);
}

std::optional<double> SpeedTestEngine::_endLoaded() {
  if (!loaded) return std::nullopt;
  const std::optional<double> median = loaded->stop();
  // Must be read before the reset destroys the sampler; 20 handshakes add 20 × 240 = 4800 bytes.
  dataUsed += loaded->handshakes() * connectBytes;
  loaded.reset();
  return median;
}
