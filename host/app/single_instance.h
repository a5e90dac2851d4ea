#pragma once

#include <chrono>
#include <functional>

#include <QLocalServer>
#include <QString>

#include "host/app/launch_request.h"

// Keeps one Tavelin per user: a later start hands its request to the running program over a local
// socket and ends, as launching an application that already runs brings it forward. A lock that the
// running program holds for its whole life decides who runs, so starts at the same moment never
// make two meters count the same traffic.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Start {
    primary,     // this program is the one that runs
    handedOver,  // the running program took the request: this one ends
    noAnswer,    // another program runs but took no request in time: this one ends too
  };

  // One name per user and preferences file, so that a test run with its own home folder starts its own.
  static QString nameFor(const QString& preferencesPath);
  // The lock beside the preferences file.
  static QString lockPathFor(const QString& preferencesPath);

  // Gives `request` to a running instance; true when one answered within `timeoutMs`.
  static bool handOver(const QString& name, const LaunchRequest& request, int timeoutMs = 3000);

  SingleInstance(QString name, QString lockPath, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Hands `request` to the running program, or, when none runs, takes the lock and the name;
  // `onRequest` then runs on the main thread for each later start. A program that holds the lock but
  // does not answer yet (it may still be starting) is asked again until `patience` runs out.
  Start start(const LaunchRequest& request, std::function<void(const LaunchRequest&)> onRequest,
              std::chrono::milliseconds patience = std::chrono::seconds(15));

 private:
  enum class Lock { taken, heldElsewhere, unavailable };
  Lock _lock();
  bool _listen();
  void _accept();

  QString name;
  QString lockPath;
  int lockFile = -1;
  QLocalServer server;
  std::function<void(const LaunchRequest&)> onRequest;
};
