#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QObject>
#include <QUrl>

#include "app/features/speedtest/completion.h"
#include "app/features/speedtest/http_client.h"
#include "app/features/speedtest/transfer_messages.h"

// The shared counters of one phase. The six streams run on the worker's one event loop, so they
// need no locking.
struct Meter {
  explicit Meter(std::chrono::milliseconds duration);

  std::chrono::milliseconds elapsed() const;
  bool timeUp() const { return elapsed() >= duration; }
  void stop() { stopped = true; }

  std::chrono::milliseconds duration;
  QElapsedTimer stopwatch;
  qint64 bytes = 0;
  int failures = 0;
  std::optional<SpeedTestError> lastError;
  int okResponses = 0;
  std::optional<SpeedTestError> httpError;
  bool stopped = false;
};

// Runs the phases of one speed test on its own thread: six parallel HTTPS streams over one client,
// counting bytes as they cross the wire and reporting to the main thread by messages only.
class TransferWorker : public QObject {
 public:
  static constexpr qint64 downloadBytes = 50'000'000;
  static constexpr qint64 firstUploadSize = 512 * 1024;
  static constexpr qint64 largestUploadSize = 64 * 1024 * 1024;
  static constexpr size_t chunkSize = 64 * 1024;

  // Runs the worker on the current thread: makes it and sends its command port to `mainPort`.
  explicit TransferWorker(std::shared_ptr<MessagePort<MainMessage>> mainPort);
  ~TransferWorker() override;

  // The body size after an upload request of `size` bytes that took `took`.
  static qint64 nextUploadSize(qint64 size, std::chrono::milliseconds took);

  // The upload bytes that reached the server: those handed to the connections less those still
  // waiting in the send queues for the server's acknowledgement.
  static qint64 deliveredBytes(qint64 handed, qint64 unacknowledged);

 private:
  void _handle(const WorkerCommand& command);
  QCoro::Task<> _run(Start start);
  QCoro::Task<Totals> _transfer(Start start);
  static QCoro::Task<> _awaitEnd(const Completion<bool>& settled, const Meter& meter);
  QCoro::Task<> _downloadWorker(std::shared_ptr<HttpClient> client, std::shared_ptr<Meter> meter, QUrl target);
  QCoro::Task<> _uploadWorker(std::shared_ptr<HttpClient> client, std::shared_ptr<Meter> meter, QUrl target);
  QCoro::Task<> _download(HttpClient& client, Meter& meter, const QUrl& target);
  QCoro::Task<> _upload(HttpClient& client, Meter& meter, const QUrl& target, qint64 size);
  bool _keepsGoing(const Meter& meter) const;
  QCoro::Task<bool> _failed(Meter& meter, const SpeedTestError& error);
  bool _accept(Meter& meter, const HttpHead& head, const QUrl& target);
  void _sendServerInfo(const HttpHead& head);
  void _send(const Totals& totals);
  void _stop();

  std::shared_ptr<MessagePort<MainMessage>> mainPort;
  std::shared_ptr<MessagePort<WorkerCommand>> commandPort;
  std::vector<char> buffer;
  std::shared_ptr<HttpClient> client;
  bool stopped = false;
  bool running = false;
  std::optional<ServerInfo> lastServerInfo;
};
