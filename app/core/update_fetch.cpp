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

size_t appendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<QByteArray*>(body)->append(data, qsizetype(size * count));
  return size * count;
}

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
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kAnswerSeconds);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.constData());
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    answer.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    return answer;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

}  // namespace

QCoro::Task<HttpAnswer> httpsGet(QUrl url, QString caFile, QByteArray userAgent) {
  auto promise = std::make_shared<QPromise<HttpAnswer>>();
  promise->start();
  QFuture<HttpAnswer> answer = promise->future();
  QThreadPool::globalInstance()->start(
      [promise, target = url.toEncoded(), ca = caFile.toLocal8Bit(), userAgent = std::move(userAgent)] {
        promise->addResult(get(target, ca, userAgent));
        promise->finish();
      });
  co_await answer;
  co_return answer.result();
}
