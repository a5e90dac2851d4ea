/*
 * Passes a later start's launch request to the program already running, over a local socket. Both
 * sides derive the socket's name from the user and the preferences path, so they meet only when
 * both agree. The sender connects, writes and waits for the answer; the receiver takes one line
 * per connection, answers, closes and then calls the handler.
 */
#include "host/app/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>

namespace {
constexpr qsizetype maxRequest = 4096;
}

QString SingleInstance::nameFor(const QString& preferencesPath) {
  // Sixteen hex digits of the hash keep the name short however long the path is.
  const QByteArray where =
      QCryptographicHash::hash(preferencesPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QString("tavelin-%1-%2").arg(::getuid()).arg(QString::fromLatin1(where));
}

bool SingleInstance::handOver(const QString& name, const LaunchRequest& request, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(request.encode());
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The answer says the running instance took the request.
  return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

bool SingleInstance::listen(std::function<void(const LaunchRequest&)> handler) {
  onRequest = std::move(handler);
  // Listening with access options replaces a socket of the same name, so ask first whether one answers.
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(500)) return false;
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server.listen(name)) {
    // Left behind by an instance that ended without closing it.
    QLocalServer::removeServer(name);
    if (!server.listen(name)) return false;
  }
  connect(&server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
  return true;
}

void SingleInstance::_accept() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QLocalSocket* socket = server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // A request can arrive in pieces: without a whole line, wait for the next readyRead, but
      // drop a sender with over 4096 bytes pending.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequest) socket->abort();
        return;
      }
      const LaunchRequest request = LaunchRequest::decode(socket->readLine(maxRequest));
      socket->write("ok\n");
      socket->flush();
      socket->disconnectFromServer();
      // Called after the answer is flushed, so a slow handler doesn't keep the sender waiting.
      onRequest(request);
    });
  }
}
