/*
 * Performs one bounded HTTPS GET without blocking the caller. httpsGet runs the blocking get on
 * the global thread pool and receives its answer through a promise, whose future the coroutine
 * awaits. Failures travel as text in the answer's error, so callers look there before they read
 * status or body.
 */
#include "app/core/update_fetch.h"

#include <memory>

#include <curl/curl.h>
#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

namespace {

constexpr long kConnectSeconds = 10;
constexpr long kAnswerSeconds = 15;

struct Transfer {
  QByteArray body;
  bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Tested before appending, so the body never passes the limit; an answer of just that size still
  // fits.
  if (transfer->body.size() + qsizetype(bytes) > kMaxAnswerBytes) {
    transfer->tooLarge = true;
    return 0;  // stops the transfer
  }
  transfer->body.append(data, qsizetype(bytes));
  return bytes;
}

QString tooLarge() { return QStringLiteral("The answer is larger than %1 KB").arg(kMaxAnswerBytes / 1024); }

HttpAnswer get(const QByteArray& url, const QByteArray& caFile, const QByteArray& userAgent) {
  HttpAnswer answer;
  const std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) {
    answer.error = QStringLiteral("The HTTP client could not be made");
    return answer;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.constData());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Stops early when the server announces too large a size; appendBody catches the answers that
  // announce none.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t{kMaxAnswerBytes});
  // This runs on a pool thread, where curl must not use signals for its timeouts.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kAnswerSeconds);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.constData());
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
  Transfer transfer;
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(handle);
  // Looked at before the general failure, since a stop by appendBody reaches here as a plain write
  // error.
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    answer.error = tooLarge();
    return answer;
  }
  if (code != CURLE_OK) {
    answer.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    return answer;
  }
  // A 404 also ends with CURLE_OK, as curl does not by default take an HTTP status for a failure;
  // judging it is left to the caller.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace

void initHttp() {
  // A failure shows later, as a request whose client cannot be made.
  [[maybe_unused]] static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
}

QCoro::Task<HttpAnswer> httpsGet(QUrl url, QString caFile, QByteArray userAgent) {
  initHttp();  // the start-up has done it already; this covers callers without one, such as tests
  auto promise = std::make_shared<QPromise<HttpAnswer>>();
  promise->start();
  QFuture<HttpAnswer> answer = promise->future();
  // The lambda owns copies of everything get reads, so the transfer does not depend on the
  // coroutine's frame.
  QThreadPool::globalInstance()->start(
      [promise, target = url.toEncoded(), ca = caFile.toLocal8Bit(), userAgent = std::move(userAgent)] {
        promise->addResult(get(target, ca, userAgent));
        promise->finish();
      });
  co_await answer;
  co_return answer.result();
}
