/*
 * Opens a socket, lets its signals or the time limit end the wait, and returns the connect time or
 * throws.
 */
#include "app/features/speedtest/tcp_handshake.h"

#include <QElapsedTimer>

#include "app/features/speedtest/completion.h"
#include "app/features/speedtest/speed_test_error.h"

QCoro::Task<std::chrono::microseconds> timeHandshake(QHostAddress address, quint16 port,
                                                     std::chrono::milliseconds limit, QPointer<QTcpSocket>& inFlight) {
  QTcpSocket socket;
  Completion<bool> done;
  QElapsedTimer stopwatch;
  qint64 tookNs = 0;
  QObject::connect(&socket, &QAbstractSocket::connected, [&] {
    tookNs = stopwatch.nsecsElapsed();
    done.complete(true);
  });
  QObject::connect(&socket, &QAbstractSocket::stateChanged, [&](QAbstractSocket::SocketState state) {
    // A refused connection and an abort through inFlight both end in this state, so the wait ends
    // before the limit.
    if (state == QAbstractSocket::UnconnectedState) done.complete(false);
  });
  inFlight = &socket;
  stopwatch.start();
  socket.connectToHost(address, port);
  const auto connected = co_await done.within(limit);
  inFlight = nullptr;
  const QString problem = socket.errorString();
  socket.abort();
  // An empty result means that the limit passed; false means that the socket gave up.
  if (!connected) throw SpeedTestError(SpeedTestError::Kind::timeout, "Connecting to the test server timed out");
  if (!*connected) throw SpeedTestError(SpeedTestError::Kind::socket, problem.toStdString());
  // Rounds down to whole microseconds: 12,345,678 ns becomes 12,345.
  co_return std::chrono::microseconds(tookNs / 1000);
}
