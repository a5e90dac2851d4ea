#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <QUrl>

// What one HTTPS GET brought back: the status and body, or the reason it failed.
struct HttpAnswer {
  long status = 0;
  QByteArray body;
  QString error;  // empty when a response arrived
};

// The largest body `httpsGet` takes; a longer one is a failure.
inline constexpr qsizetype kMaxAnswerBytes = 64 * 1024;
inline constexpr long kMaxRedirects = 5;

// libcurl's process-wide set-up, which is not safe to run while another thread uses curl. Call it on
// the main thread at start-up, before any worker does; later calls do nothing.
void initHttp();

// One GET over HTTPS only, on a worker thread so the App's loop never waits: connecting gets 10 s and
// the whole exchange 15 s. The certificate and host name are always verified, against `caFile` when
// given, else the system's store. Up to five redirects are followed, each to HTTPS only; a body
// beyond `kMaxAnswerBytes` fails. Main thread only.
QCoro::Task<HttpAnswer> httpsGet(QUrl url, QString caFile, QByteArray userAgent);
