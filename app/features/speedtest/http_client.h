#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include "app/features/speedtest/completion.h"
#include "app/features/speedtest/response_head.h"

// One request. The callbacks run inside the client's network processing: they may count and copy,
// but must not start, close or delete anything of the client.
struct HttpRequest {
  static constexpr size_t abortBody = CURL_READFUNC_ABORT;

  QByteArray method = "GET";
  QUrl url;
  std::vector<std::string> headers;                         // "name: value"
  qint64 bodySize = -1;                                     // a body of this many bytes is streamed from readBody
  std::function<size_t(char* into, size_t room)> readBody;  // bytes given, or abortBody to fail the request
  std::function<void(qint64 sent)> onSent;                  // body bytes the connection has taken so far
  std::function<void(const HttpHead&)> onHead;
  std::function<bool(const char* data, size_t size)> onChunk;  // false stops reading, without an error
  // When set, connecting, getting the response head and reading the body each get this long.
  std::chrono::milliseconds stageLimit{0};
};

class HttpClient;

// A request in flight. `result` completes with the response head once the body has been read (or
// reading was stopped by onChunk), and fails with a SpeedTestError otherwise.
class HttpTransfer {
 public:
  HttpTransfer(HttpClient& client, HttpRequest request);
  ~HttpTransfer();

  Completion<HttpHead> result;

 private:
  friend class HttpClient;
  static size_t _onHeader(char* data, size_t size, size_t count, void* self);
  static size_t _onBody(char* data, size_t size, size_t count, void* self);
  static size_t _onRead(char* into, size_t size, size_t count, void* self);
  static int _onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent);
  static int _onConnected(void* self, char*, char*, int, int);
  void _nextStage();
  void _finish(CURLcode code);
  void _finishClosed();

  HttpClient& client;
  HttpRequest request;
  CURL* easy;
  curl_slist* headerList = nullptr;
  ResponseHeadParser head;
  bool stoppedByReader = false;
  char errorText[CURL_ERROR_SIZE] = {};
  QTimer stage;
};

// One HTTP client: a pool of connections (at most 8 to a host) driven by the event loop of the thread
// that made it. Every response is counted as it arrives on the wire: nothing is decompressed, and
// certificates are always verified (against `caFile` when one is given, else the system's store).
class HttpClient : public QObject {
 public:
  explicit HttpClient(QString caFile = {});
  ~HttpClient() override;

  std::shared_ptr<HttpTransfer> start(HttpRequest request);

  // Bytes written to this client's connections that their peers have not acknowledged yet (the
  // kernels' send queues): sent, as far as the program can tell, but not yet delivered.
  qint64 unacknowledged() const;
  // Bytes that have arrived on this client's connections but are not yet read (the kernels' receive
  // queues): delivered, though the program has not got round to them.
  qint64 unread() const;

  // Drops every connection at once; every request in flight fails with "Connection closed", and so
  // does every later one.
  void close();

  static const char* const userAgent;

 private:
  friend class HttpTransfer;
  struct SocketWatch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };

  static int _onSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
  static int _onTimer(CURLM*, long ms, void* self);
  void _watch(curl_socket_t socket, int what);
  void _unwatch(curl_socket_t socket);
  void _action(curl_socket_t socket, int events);
  void _collectDone();
  void _end(HttpTransfer* transfer, CURLcode code);
  qint64 _queued(unsigned long request) const;

  QString caFile;
  CURLM* multi;
  QTimer timer;
  std::map<curl_socket_t, SocketWatch> sockets;
  std::map<CURL*, std::shared_ptr<HttpTransfer>> transfers;
};

// A new client with the speed test's settings.
std::shared_ptr<HttpClient> _httpClient(const QString& caFile);
