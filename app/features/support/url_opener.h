#pragma once

#include <qcoro/qcorotask.h>
#include <QUrl>

// Hands `url` to the desktop's handler for its kind (xdg-open: the mail program for a mail link, the
// browser for a web page) and yields whether the handler took it: xdg-open ended without an error, or is
// still busy with it after a few seconds. Without xdg-open, Qt's own desktop services are asked.
QCoro::Task<bool> openWithDesktop(QUrl url);
