#pragma once

#include <atomic>

#include <QByteArray>
#include <QString>
#include <QUrl>

// The answer to one feed request.
struct FeedResponse {
  long status = 0;  // the HTTP status, 0 when no answer arrived
  QByteArray body;
  QString error;  // why the request failed; empty on an answer
  bool cancelled = false;
};

// Fetches `url` over HTTPS with certificate and host-name checks, following at most five redirects,
// all of them HTTPS. `caFile` replaces the system's certificate authorities when it is not empty.
// Bodies beyond `maxFeedBytes` are refused. Blocking: run it off the main thread; setting `cancel`
// ends it early.
inline constexpr qsizetype maxFeedBytes = 2 * 1024 * 1024;
FeedResponse fetchFeed(const QUrl& url, const QString& caFile, const std::atomic<bool>& cancel);
