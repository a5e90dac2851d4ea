/*
 * Fetches the feed in one blocking libcurl transfer. While curl_easy_perform runs, it calls onData
 * to collect the body and onProgress to look for a cancel request; both work on the same Transfer.
 * Afterwards the outcome is sorted in order: cancelled, too large, any other failure, and last a
 * completed answer, the one case that fills in status and body.
 */
#include "host/app/feed_fetch.h"

#include <memory>

#include <curl/curl.h>

namespace {

struct Transfer {
  QByteArray body;
  bool tooLarge = false;
  const std::atomic<bool>* cancel;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Checked before appending, so the body never grows past the limit; exactly maxFeedBytes is
  // still accepted.
  if (transfer->body.size() + qsizetype(bytes) > maxFeedBytes) {
    transfer->tooLarge = true;
    return 0;  // stops the transfer
  }
  transfer->body.append(data, qsizetype(bytes));
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

}  // namespace

FeedResponse fetchFeed(const QUrl& url, const QString& caFile, const std::atomic<bool>& cancel) {
  FeedResponse response;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    response.error = "The update check could not start.";
    return response;
  }
  Transfer transfer{{}, false, &cancel};
  char curlError[CURL_ERROR_SIZE] = {};
  const QByteArray address = url.toEncoded();
  const QByteArray caPath = caFile.toLocal8Bit();
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, address.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caPath.constData());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
  // Keeps libcurl from using signals for its timeouts, which matters when this runs off the main
  // thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Tavelin update check");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // libcurl calls the progress function only with this switched off; otherwise `cancel` would go
  // unnoticed during the transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);

  const CURLcode code = curl_easy_perform(h);
  if (code == CURLE_ABORTED_BY_CALLBACK && cancel.load()) {
    response.cancelled = true;
    response.error = "The update check was cancelled.";
  } else if (transfer.tooLarge) {
    response.error = "The update feed is larger than expected.";
  } else if (code != CURLE_OK) {
    response.error = QString("The update feed could not be reached: %1")
                         .arg(QString::fromUtf8(*curlError ? curlError : curl_easy_strerror(code)));
  } else {
    // An HTTP error such as 404 ends here too, with `error` empty, so the caller has to look at
    // the status.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
  }
  return response;
}
