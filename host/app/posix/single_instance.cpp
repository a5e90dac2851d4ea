#include "host/app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {
constexpr qsizetype maxRequest = 4096;
}

QString SingleInstance::lockPathFor(const QString& preferencesPath) { return preferencesPath + ".lock"; }

QString SingleInstance::nameFor(const QString& preferencesPath) {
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

SingleInstance::SingleInstance(QString name, QString lockPath, QObject* parent)
    : QObject(parent), name(std::move(name)), lockPath(std::move(lockPath)) {}

SingleInstance::~SingleInstance() {
  server.close();
  if (lockFile >= 0) ::close(lockFile);
}

SingleInstance::Start SingleInstance::start(const LaunchRequest& request,
                                            std::function<void(const LaunchRequest&)> handler,
                                            std::chrono::milliseconds patience) {
  onRequest = std::move(handler);
  const QDeadlineTimer deadline(patience);
  while (true) {
    // A program that is still starting answers once its event loop runs; its answer is waited for
    // rather than asked again, which would hand the same request over twice.
    if (handOver(name, request, int(std::max<qint64>(deadline.remainingTime(), 1000)))) return Start::handedOver;
    switch (_lock()) {
      case Lock::taken:
      case Lock::unavailable:  // nowhere to keep a lock: run, as nothing says another program does
        if (!_listen())
          qWarning("Tavelin cannot take its instance name %s; later starts will not reach it", qPrintable(name));
        return Start::primary;
      case Lock::heldElsewhere:
        break;
    }
    if (deadline.hasExpired()) return Start::noAnswer;
    QThread::msleep(100);
  }
}

SingleInstance::Lock SingleInstance::_lock() {
  QDir().mkpath(QFileInfo(lockPath).path());
  // Not inherited by the commands the meter runs, which could otherwise keep it after we end.
  const int file = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) return Lock::unavailable;
  if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(file);
    return held ? Lock::heldElsewhere : Lock::unavailable;
  }
  lockFile = file;
  return Lock::taken;
}

// Holding the lock, any socket of this name is one that an ended program left behind.
bool SingleInstance::_listen() {
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server.listen(name)) {
    QLocalServer::removeServer(name);
    if (!server.listen(name)) return false;
  }
  connect(&server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
  return true;
}

void SingleInstance::_accept() {
  while (QLocalSocket* socket = server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequest) socket->abort();
        return;
      }
      const LaunchRequest request = LaunchRequest::decode(socket->readLine(maxRequest));
      socket->write("ok\n");
      socket->flush();
      socket->disconnectFromServer();
      onRequest(request);
    });
  }
}
