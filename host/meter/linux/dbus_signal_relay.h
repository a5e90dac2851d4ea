#pragma once

#include <functional>

#include <QDBusMessage>
#include <QObject>

// Passes a D-Bus signal to a function: QtDBus delivers signals to slots only. The function runs on the
// relay's thread.
class DBusSignalRelay : public QObject {
  Q_OBJECT

 public:
  explicit DBusSignalRelay(std::function<void(const QDBusMessage&)> receive) : receive(std::move(receive)) {}

 public slots:
  void relay(const QDBusMessage& message) { receive(message); }

 private:
  std::function<void(const QDBusMessage&)> receive;
};
