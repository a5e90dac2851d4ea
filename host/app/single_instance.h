#pragma once

#include <functional>

#include <QLocalServer>
#include <QString>

#include "host/app/launch_request.h"

// Keeps one Tavelin per user: a later start hands its request to the running program over a local
// socket and ends, as launching an application that already runs brings it forward.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // One name per user and preferences file, so that a test run with its own home folder starts its own.
  static QString nameFor(const QString& preferencesPath);

  // Gives `request` to a running instance; true when one answered within `timeoutMs`.
  static bool handOver(const QString& name, const LaunchRequest& request, int timeoutMs = 3000);

  explicit SingleInstance(QString name, QObject* parent = nullptr) : QObject(parent), name(std::move(name)) {}
  // Takes the name, replacing a socket that a crashed instance left behind; `onRequest` runs on the
  // main thread for each later start.
  bool listen(std::function<void(const LaunchRequest&)> onRequest);

 private:
  void _accept();

  QString name;
  QLocalServer server;
  std::function<void(const LaunchRequest&)> onRequest;
};
