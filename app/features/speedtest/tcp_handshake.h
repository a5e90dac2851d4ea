#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

// Times one TCP handshake with `address`:`port`: nothing is sent, and the socket is dropped as soon as
// it is open. While it connects, `inFlight` points at the socket, so that a cancel can abort it; it
// must outlive the call. Fails with a SpeedTestError: a timeout after `limit`, a socket error else.
QCoro::Task<std::chrono::microseconds> timeHandshake(QHostAddress address, quint16 port,
                                                     std::chrono::milliseconds limit, QPointer<QTcpSocket>& inFlight);
