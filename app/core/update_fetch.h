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

// One GET over HTTPS only, on a worker thread so the App's loop never waits: connecting gets 10 s and
// the whole exchange 15 s. The certificate and host name are always verified, against `caFile` when
// given, else the system's store. Redirects are not followed.
QCoro::Task<HttpAnswer> httpsGet(QUrl url, QString caFile, QByteArray userAgent);
