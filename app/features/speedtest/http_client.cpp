/*
 * Runs libcurl's multi interface on the Qt event loop, so that parallel HTTP transfers need no
 * threads of their own. libcurl tells _onSocket and _onTimer what to wait for; the notifiers and
 * the timer report back through _action, which lets libcurl work and then collects what has
 * finished. A started transfer ends through _end or close(): it leaves the map, is detached from
 * the multi handle and only then settles its `result`. Everything is expected on the client's own
 * thread.
 */
#include "app/features/speedtest/http_client.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <mutex>
#include <string_view>

#include "app/features/speedtest/speed_test_error.h"

const char* const HttpClient::userAgent = "Corvane/1.0 (Qt)";

namespace {

constexpr long connectTimeoutMs = 8000;
constexpr long idleSeconds = 15;
constexpr long connectionsPerHost = 8;

// Prefers the detailed text libcurl wrote for this transfer and falls back to the general one for
// the code. Codes not listed, such as a failed name lookup or a refused connection, count as
// socket errors.
SpeedTestError errorOf(CURLcode code, const char* text) {
  const std::string message = text && *text ? text : curl_easy_strerror(code);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return SpeedTestError(SpeedTestError::Kind::timeout, message);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return SpeedTestError(SpeedTestError::Kind::tls, message);
    // These failures come from the request or the local setup and not from the network.
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_FAILED_INIT:
      return SpeedTestError(SpeedTestError::Kind::state, message);
    default:
      return SpeedTestError(SpeedTestError::Kind::socket, message);
  }
}

}  // namespace

HttpTransfer::HttpTransfer(HttpClient& client, HttpRequest request)
    : client(client), request(std::move(request)), easy(curl_easy_init()) {
  // The parameter has been moved from, so the member must be used. libcurl copies the URL, so the
  // local array may go away afterwards.
  const QByteArray url = this->request.url.toEncoded();
  curl_easy_setopt(easy, CURLOPT_URL, url.constData());
  // _collectDone gets from a finished easy handle back to its transfer through this pointer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Six parallel transfers must be six connections, not six streams of one HTTP/2 connection.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
  // Less than 1 byte per second for 15 seconds ends the transfer with CURLE_OPERATION_TIMEDOUT.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idleSeconds);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, HttpClient::userAgent);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!client.caFile.isEmpty()) curl_easy_setopt(easy, CURLOPT_CAINFO, client.caFile.toLocal8Bit().constData());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::_onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::_onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpTransfer::_onConnected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  if (this->request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(this->request.bodySize));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &HttpTransfer::_onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    // Without this libcurl waits up to a second for a "100 Continue" before large bodies.
    this->request.headers.push_back("Expect:");
  }
  // libcurl reports no progress by default. It is switched on only with an `onSent`, which is why
  // _onProgress can call it unchecked.
  if (this->request.onSent) {
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::_onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  }
  // libcurl does not copy this list, so it has to live as long as the easy handle; the destructor
  // frees it last.
  for (const auto& header : this->request.headers) headerList = curl_slist_append(headerList, header.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);

  stage.setSingleShot(true);
  // A stage that runs out ends like one of libcurl's own timeouts. If the transfer is already
  // over, _end finds nothing and returns.
  QObject::connect(&stage, &QTimer::timeout, &client, [this] { this->client._end(this, CURLE_OPERATION_TIMEDOUT); });
  _nextStage();
}

HttpTransfer::~HttpTransfer() {
  // A finished transfer has already cleaned up its handle and set it to null, so this concerns
  // only one that never finished.
  if (easy) curl_easy_cleanup(easy);
  curl_slist_free_all(headerList);
}

// Restarting gives each stage the full limit again: at creation, when the connection is ready, and
// when the head has been read. With a limit of 5 seconds, connecting may take 5 seconds and the
// head another 5. A limit of zero or less sets no timer.
void HttpTransfer::_nextStage() {
  if (request.stageLimit.count() > 0) stage.start(request.stageLimit);
}

size_t HttpTransfer::_onHeader(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  if (transfer.head.feed(std::string_view(data, size * count))) {
    transfer._nextStage();
    if (transfer.request.onHead) transfer.request.onHead(transfer.head.head());
  }
  return size * count;
}

size_t HttpTransfer::_onBody(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  // Without an `onChunk` the body is read and dropped. A reader that returns false stops the
  // transfer, and the flag lets _finish tell this from a real write error.
  if (transfer.request.onChunk && !transfer.request.onChunk(data, size * count)) {
    transfer.stoppedByReader = true;
    return 0;  // libcurl ends the transfer with a write error, which we take as a clean stop
  }
  return size * count;
}

size_t HttpTransfer::_onRead(char* into, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  // Returning 0 tells libcurl that the body has ended.
  return transfer.request.readBody ? transfer.request.readBody(into, size * count) : 0;
}

int HttpTransfer::_onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  // `sent` is the total uploaded so far, not the step since the last call.
  static_cast<HttpTransfer*>(self)->request.onSent(sent);
  return 0;
}

int HttpTransfer::_onConnected(void* self, char*, char*, int, int) {
  static_cast<HttpTransfer*>(self)->_nextStage();
  // Any other value would make libcurl abort before it sends the request.
  return CURL_PREREQFUNC_OK;
}

void HttpTransfer::_finishClosed() {
  stage.stop();
  curl_easy_cleanup(easy);
  easy = nullptr;
  result.fail(std::make_exception_ptr(SpeedTestError(SpeedTestError::Kind::socket, "Connection closed")));
}

void HttpTransfer::_finish(CURLcode code) {
  stage.stop();
  curl_easy_cleanup(easy);
  easy = nullptr;
  // HTTP error statuses also complete normally, since libcurl is not told to fail on them: a 404
  // arrives as a head for the caller to inspect.
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && stoppedByReader)) {
    result.complete(head.head());
  } else {
    result.fail(std::make_exception_ptr(errorOf(code, errorText)));
  }
}

HttpClient::HttpClient(QString caFile) : caFile(std::move(caFile)) {
  static std::once_flag once;
  // libcurl's global setup is wanted once per process, however many clients are made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi = curl_multi_init();
  // Transfers to one host beyond this number wait inside libcurl for a free connection.
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &HttpClient::_onSocket);
  curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &HttpClient::_onTimer);
  curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, this, [this] { _action(CURL_SOCKET_TIMEOUT, 0); });
}

HttpClient::~HttpClient() { close(); }

// On a closed client this returns a transfer that has already failed, never null.
std::shared_ptr<HttpTransfer> HttpClient::start(HttpRequest request) {
  auto transfer = std::make_shared<HttpTransfer>(*this, std::move(request));
  if (!multi) {
    transfer->_finishClosed();
    return transfer;
  }
  // The map's reference keeps the transfer alive while libcurl holds raw pointers to it, even if
  // the caller drops its own.
  transfers.emplace(transfer->easy, transfer);
  // Adding the handle makes libcurl ask for a timeout through _onTimer, so the work begins from
  // the event loop and not inside this call.
  curl_multi_add_handle(multi, transfer->easy);
  return transfer;
}

qint64 HttpClient::unacknowledged() const { return _queued(SIOCOUTQ); }

qint64 HttpClient::unread() const { return _queued(SIOCINQ); }

// Sums one kernel queue size over the sockets being watched. A socket whose ioctl fails is
// skipped, so 1000, 0 and a failure give 1000.
qint64 HttpClient::_queued(unsigned long request) const {
  qint64 queued = 0;
  for (const auto& [socket, watch] : sockets) {
    int bytes = 0;
    if (ioctl(socket, request, &bytes) == 0) queued += bytes;
  }
  return queued;
}

void HttpClient::close() {
  if (!multi) return;
  // The map is emptied before the loop, so an _end for one of these transfers finds nothing to
  // finish twice.
  for (auto& [easy, transfer] : std::exchange(transfers, {})) {
    // The handle must leave the multi handle before _finishClosed cleans it up.
    curl_multi_remove_handle(multi, easy);
    transfer->_finishClosed();
  }
  curl_multi_cleanup(multi);
  // Null marks the client as closed for start(), _action and a second close().
  multi = nullptr;
  timer.stop();
  sockets.clear();
}

int HttpClient::_onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  auto& client = *static_cast<HttpClient*>(self);
  if (what == CURL_POLL_REMOVE) {
    client._unwatch(socket);
  } else {
    client._watch(socket, what);
  }
  return 0;
}

int HttpClient::_onTimer(CURLM*, long ms, void* self) {
  auto& client = *static_cast<HttpClient*>(self);
  // A negative time means no timeout is wanted. Zero still waits for the event loop, which matters
  // because libcurl must not be called again from inside its own callback.
  if (ms < 0) {
    client.timer.stop();
  } else {
    client.timer.start(static_cast<int>(ms));
  }
  return 0;
}

// The first report for a socket creates both notifiers; later ones only switch them.
// CURL_POLL_INOUT contains both bits and enables both.
void HttpClient::_watch(curl_socket_t socket, int what) {
  auto& watch = sockets[socket];
  if (!watch.read) {
    watch.read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    watch.write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(watch.read.get(), &QSocketNotifier::activated, this, [this, socket] { _action(socket, CURL_CSELECT_IN); });
    connect(watch.write.get(), &QSocketNotifier::activated, this,
            [this, socket] { _action(socket, CURL_CSELECT_OUT); });
  }
  watch.read->setEnabled(what & CURL_POLL_IN);
  watch.write->setEnabled(what & CURL_POLL_OUT);
}

void HttpClient::_unwatch(curl_socket_t socket) {
  const auto it = sockets.find(socket);
  if (it == sockets.end()) return;
  // The notifier may be the one whose signal is being handled right now: let the loop delete it.
  for (auto* notifier : {it->second.read.release(), it->second.write.release()}) {
    // Disabled at once, because the descriptor may be closed and its number reused before the loop
    // deletes the notifier.
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
  sockets.erase(it);
}

void HttpClient::_action(curl_socket_t socket, int events) {
  // Guards against an event that arrives after close().
  if (!multi) return;
  int running = 0;
  curl_multi_socket_action(multi, socket, events, &running);
  _collectDone();
}

void HttpClient::_collectDone() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    HttpTransfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    // Copied out first, because the message is no longer valid once _end removes the handle.
    const CURLcode code = message->data.result;
    _end(transfer, code);
  }
}

void HttpClient::_end(HttpTransfer* transfer, CURLcode code) {
  // A transfer can be ended by libcurl or by its stage timer; whichever comes second finds no
  // entry and does nothing.
  const auto it = transfers.find(transfer->easy);
  if (it == transfers.end()) return;
  // Erasing the entry may drop the last other reference, and the transfer is still needed below.
  const auto keep = it->second;
  transfers.erase(it);
  // Must come before _finish, which cleans up the easy handle.
  curl_multi_remove_handle(multi, transfer->easy);
  transfer->_finish(code);
}

std::shared_ptr<HttpClient> _httpClient(const QString& caFile) { return std::make_shared<HttpClient>(caFile); }
