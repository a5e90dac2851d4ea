#include "app/features/speedtest/transfer_worker.h"

#include <algorithm>
#include <cstring>
#include <random>

#include <qcoro/qcorotimer.h>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include "app/core/error_hooks.h"

using namespace std::chrono_literals;

namespace {

constexpr auto tickInterval = 150ms;
constexpr auto retryPause = 250ms;
constexpr auto settleLimit = 2s;
constexpr auto quickUpload = 900ms;

QUrl downloadTarget(const QUrl& base) {
  QUrl url = base;
  url.setPath("/__down");
  url.setQuery(QStringLiteral("bytes=%1").arg(TransferWorker::downloadBytes));
  return url;
}

QUrl uploadTarget(const QUrl& base) {
  QUrl url = base;
  url.setPath("/__up");
  return url;
}

// The streams of a phase; `settled` completes when the last one has ended. Shared with the streams,
// so that a stream still ending after the phase gave up waiting for it finds it alive.
struct StreamGroup {
  static void add(const std::shared_ptr<StreamGroup>& group, QCoro::Task<> stream) {
    ++group->running;
    _track(group, std::move(stream));
  }

  static QCoro::Task<> _track(std::shared_ptr<StreamGroup> group, QCoro::Task<> stream) {
    try {
      co_await stream;
    } catch (...) {  // a stream absorbs its own errors; anything else must not stop the count
    }
    if (--group->running == 0) group->settled.complete(true);
  }

  int running = 0;
  Completion<bool> settled;
};

// An upload body of `size` bytes streamed from the one reused buffer, in chunks of at most 64 KiB.
// Bytes count once the connection has taken them (the phase subtracts those not yet acknowledged);
// the body is cut short when the phase ends.
class PayloadStream {
 public:
  PayloadStream(const std::vector<char>& buffer, qint64 size, Meter& meter, const bool& workerStopped)
      : buffer(buffer), size(size), meter(meter), workerStopped(workerStopped) {}

  size_t read(char* into, size_t room) {
    if (meter.stopped || meter.timeUp() || workerStopped) return HttpRequest::abortBody;
    const qint64 n =
        std::min<qint64>({size - handedOut, static_cast<qint64>(buffer.size()), static_cast<qint64>(room)});
    std::memcpy(into, buffer.data(), static_cast<size_t>(n));
    handedOut += n;
    return static_cast<size_t>(n);
  }

  void onSent(qint64 sent) {
    meter.bytes += sent - counted;
    counted = sent;
  }

 private:
  const std::vector<char>& buffer;
  qint64 size;
  Meter& meter;
  const bool& workerStopped;
  qint64 handedOut = 0;
  qint64 counted = 0;
};

}  // namespace

Meter::Meter(std::chrono::milliseconds duration) : duration(duration) { stopwatch.start(); }

std::chrono::milliseconds Meter::elapsed() const { return std::chrono::milliseconds(stopwatch.elapsed()); }

TransferWorker::TransferWorker(std::shared_ptr<MessagePort<MainMessage>> mainPort)
    : mainPort(std::move(mainPort)),
      commandPort(std::make_shared<MessagePort<WorkerCommand>>(
          this, [this](const WorkerCommand& command) { _handle(command); })),
      buffer(chunkSize, 0) {
  this->mainPort->send(CommandPort{commandPort});
}

TransferWorker::~TransferWorker() {
  commandPort->close();
  if (client) client->close();
}

qint64 TransferWorker::nextUploadSize(qint64 size, std::chrono::milliseconds took) {
  return took < quickUpload ? std::min(size * 2, largestUploadSize) : size;
}

qint64 TransferWorker::deliveredBytes(qint64 handed, qint64 unacknowledged) {
  // The queues also hold request heads and TLS framing, so they can exceed the body bytes handed.
  return std::max<qint64>(handed - unacknowledged, 0);
}

void TransferWorker::_handle(const WorkerCommand& command) {
  try {
    if (const auto* start = std::get_if<Start>(&command)) {
      _run(*start);
    } else {
      _stop();
    }
  } catch (...) {
    mainPort->send(UncaughtError{ErrorHooks::describe(std::current_exception()), {}});
  }
}

QCoro::Task<> TransferWorker::_run(Start start) {
  running = true;
  Totals totals;
  try {
    totals = co_await _transfer(std::move(start));
  } catch (const SpeedTestError& error) {
    totals = Totals{0ms, 0, 1, error, std::nullopt};
  } catch (const std::exception& error) {
    totals = Totals{0ms, 0, 1, SpeedTestError(SpeedTestError::Kind::state, error.what()), std::nullopt};
  }
  running = false;
  _send(totals);
  if (stopped) QThread::currentThread()->quit();
}

QCoro::Task<Totals> TransferWorker::_transfer(Start start) {
  if (start.upload) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> byte(0, 255);
    std::generate(buffer.begin(), buffer.end(), [&] { return static_cast<char>(byte(random)); });
  }
  const QUrl target = start.upload ? uploadTarget(start.base) : downloadTarget(start.base);
  client = _httpClient(start.caFile);
  const auto meter = std::make_shared<Meter>(start.duration);
  // Bytes count when they cross the link, not when this thread gets round to them. Upload bytes still
  // queued in the kernel have not reached the server: counting them would show a rate above the
  // link's while the queues fill, and bytes that never arrive when the phase ends. Download bytes
  // waiting unread in the kernel have arrived: leaving them out would let a thread kept off the CPU
  // for a moment shift bytes across the warm-up cut or past the phase end. Until the server has
  // accepted a request, though, unread bytes are handshakes, and a phase whose every handshake fails
  // must not end with them counted as a rate. Bytes once counted stay counted: read from the kernel,
  // they wait in the TLS layer's buffers before they reach the meter, and a count that went back would
  // make a rate negative.
  auto counted = [meter, client = client, upload = start.upload, highest = qint64(0)]() mutable {
    const qint64 now = upload ? deliveredBytes(meter->bytes, client->unacknowledged())
                              : meter->bytes + (meter->okResponses > 0 ? client->unread() : 0);
    return highest = std::max(highest, now);
  };

  QTimer ticker;
  ticker.setInterval(tickInterval);
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] { mainPort->send(Tick{meter->elapsed(), counted()}); });
  ticker.start();

  const auto streams = std::make_shared<StreamGroup>();
  for (int i = 0; i < start.streams; ++i) {
    StreamGroup::add(streams,
                     start.upload ? _uploadWorker(client, meter, target) : _downloadWorker(client, meter, target));
  }
  co_await _awaitEnd(streams->settled, *meter);

  meter->stop();
  ticker.stop();
  Totals totals{meter->elapsed(), counted(), meter->failures, meter->lastError,
                meter->okResponses == 0 ? meter->httpError : std::nullopt};

  std::exchange(client, nullptr)->close();
  co_await streams->settled.within(settleLimit);
  co_return totals;
}

// Until every stream has ended or the duration has passed. A timer may fire a little early (coarse
// timers by up to 5 %), so the wait goes on until the meter's own clock says the time is up.
QCoro::Task<> TransferWorker::_awaitEnd(const Completion<bool>& settled, const Meter& meter) {
  while (!settled.done() && !meter.timeUp()) co_await settled.within(meter.duration - meter.elapsed());
}

QCoro::Task<> TransferWorker::_downloadWorker(std::shared_ptr<HttpClient> client, std::shared_ptr<Meter> meter,
                                              QUrl target) {
  while (_keepsGoing(*meter)) {
    std::optional<SpeedTestError> failure;
    try {
      co_await _download(*client, *meter, target);
    } catch (const SpeedTestError& error) {
      failure = error;
    }
    if (failure && !co_await _failed(*meter, *failure)) co_return;
  }
}

QCoro::Task<> TransferWorker::_uploadWorker(std::shared_ptr<HttpClient> client, std::shared_ptr<Meter> meter,
                                            QUrl target) {
  qint64 size = firstUploadSize;
  while (_keepsGoing(*meter)) {
    const auto began = meter->elapsed();
    std::optional<SpeedTestError> failure;
    try {
      co_await _upload(*client, *meter, target, size);
      size = nextUploadSize(size, meter->elapsed() - began);
    } catch (const SpeedTestError& error) {
      failure = error;
    }
    if (failure && !co_await _failed(*meter, *failure)) co_return;
  }
}

QCoro::Task<> TransferWorker::_download(HttpClient& client, Meter& meter, const QUrl& target) {
  bool accepted = false;
  HttpRequest request;
  request.url = target;
  request.onHead = [&](const HttpHead& head) {
    _sendServerInfo(head);
    accepted = _accept(meter, head, target);
  };
  request.onChunk = [&](const char*, size_t size) {
    if (!accepted) return true;  // the body of a refused response is read and thrown away
    meter.bytes += static_cast<qint64>(size);
    return !meter.stopped && !meter.timeUp();
  };
  const auto transfer = client.start(std::move(request));
  co_await transfer->result;
  if (!accepted) throw *meter.httpError;
}

QCoro::Task<> TransferWorker::_upload(HttpClient& client, Meter& meter, const QUrl& target, qint64 size) {
  bool accepted = false;
  PayloadStream payload(buffer, size, meter, stopped);
  HttpRequest request;
  request.method = "POST";
  request.url = target;
  request.headers = {"content-type: application/octet-stream"};
  request.bodySize = size;
  request.readBody = [&](char* into, size_t room) { return payload.read(into, room); };
  request.onSent = [&](qint64 sent) { payload.onSent(sent); };
  request.onHead = [&](const HttpHead& head) { accepted = _accept(meter, head, target); };
  const auto transfer = client.start(std::move(request));
  co_await transfer->result;
  if (!accepted) throw *meter.httpError;
}

bool TransferWorker::_keepsGoing(const Meter& meter) const { return !meter.stopped && !meter.timeUp() && !stopped; }

// A failed request counts while the phase still runs, and the stream tries again after a pause;
// once the phase is over, the failure is just the forced end of the stream.
QCoro::Task<bool> TransferWorker::_failed(Meter& meter, const SpeedTestError& error) {
  if (!_keepsGoing(meter)) co_return false;
  ++meter.failures;
  meter.lastError = error;
  co_await QCoro::sleepFor(retryPause);
  co_return true;
}

bool TransferWorker::_accept(Meter& meter, const HttpHead& head, const QUrl& target) {
  if (head.status == 200) {
    ++meter.okResponses;
    return true;
  }
  meter.httpError = SpeedTestError(SpeedTestError::Kind::http,
                                   QStringLiteral("HTTP %1 %2").arg(head.status).arg(target.toString()).toStdString());
  return false;
}

void TransferWorker::_sendServerInfo(const HttpHead& head) {
  const ServerInfo info = _serverInfo(head.headers);
  if (info == lastServerInfo) return;
  lastServerInfo = info;
  mainPort->send(info);
}

void TransferWorker::_send(const Totals& totals) { mainPort->send(totals); }

void TransferWorker::_stop() {
  stopped = true;
  if (client) client->close();
  if (!running) QThread::currentThread()->quit();
}
