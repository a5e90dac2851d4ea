#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/data/speed_test_result.h"
#include "app/features/history/history_controller.h"
#include "app/features/speedtest/speed_test_engine.h"

// The screen draws the phases in this order.
enum class TestPhase { idle, latency, download, upload, done, failed };

// The state machine of a speed test: asks the host for the network type, drives a fresh engine
// through latency, download and upload, smooths the live rate for display, saves the result in the
// history and turns failures into messages for the user. Listeners hear `changed()` after every
// visible change. One controller lives for the life of the App, on the main thread.
class SpeedTestController : public QObject {
  Q_OBJECT

 public:
  // Makes the engine of one run, given the test length in seconds per direction.
  using EngineFactory = std::function<std::shared_ptr<SpeedTestEngine>(int seconds)>;

  static inline const QString offlineMessage =
      QStringLiteral("You are offline. Connect to Wi\u2011Fi or Ethernet and try again.");
  static inline const QString unreachableMessage =
      QStringLiteral("Couldn't reach the test server. Check your connection and try again.");
  static inline const QString genericMessage =
      QStringLiteral("Something went wrong during the test. Please try again.");

  // Runs against the real speed-test service.
  explicit SpeedTestController(HistoryController& history, QObject* parent = nullptr);
  SpeedTestController(HistoryController& history, EngineFactory makeEngine, QObject* parent = nullptr);
  ~SpeedTestController() override;

  // Runs one test of `seconds` per direction; completes when the run ends, whatever the outcome.
  // Does nothing while `busy`. Only a failure to ask the host for the network type reaches the caller.
  QCoro::Task<> start(int seconds);
  // Abandons the run in progress and returns to `idle`.
  void cancel();
  // The host is being asked for the network type, or a measurement phase is running.
  bool busy() const;
  // Cancels the run in progress, then drops every listener.
  void dispose();

  TestPhase phase() const { return state.phase; }
  double live() const { return state.live; }          // Mbit/s, smoothed
  double progress() const { return state.progress; }  // of the current phase, 0 … 1
  std::optional<double> ping() const { return state.ping; }
  std::optional<double> jitter() const { return state.jitter; }
  std::optional<double> download() const { return state.download; }
  std::optional<double> upload() const { return state.upload; }
  const QList<double>& downSamples() const { return state.downSamples; }
  const QList<double>& upSamples() const { return state.upSamples; }
  const QString& network() const { return state.network; }
  const std::optional<QString>& server() const { return state.server; }
  const std::optional<QString>& error() const { return state.error; }
  const std::optional<SpeedTestResult>& lastResult() const { return state.lastResult; }

  // An exponential moving average over the rates of one phase; the first rate passes unchanged.
  double _smooth(double x);

 signals:
  void changed();

 private:
  struct State {
    TestPhase phase = TestPhase::idle;
    double live = 0;
    double progress = 0;
    std::optional<double> ping, jitter, download, upload;
    QList<double> downSamples, upSamples;
    QString network = QStringLiteral("other");
    std::optional<QString> server;
    std::optional<QString> error;
    std::optional<SpeedTestResult> lastResult;
  };

  // One run's view of the controller: whether it has been overtaken, and its engine.
  struct Run {
    QPointer<SpeedTestController> controller;
    std::shared_ptr<SpeedTestEngine> engine;

    bool stale() const;
    // Ends the engine's work and lets go of it, unless a newer run owns the controller's engine.
    void cleanUp() const;
  };

  // Asks the host for the network type; false when the run must not go on (cancelled, offline).
  QCoro::Task<bool> _checkNetwork();
  QCoro::Task<> _measure(Run run);
  QCoro::Task<> _save(Run run);
  void _fail(const QString& message, const QString& detail);
  void _reset();
  void _notify() { emit changed(); }

  HistoryController& history;
  EngineFactory makeEngine;
  std::shared_ptr<SpeedTestEngine> engine;  // of the run in progress
  State state;
  std::optional<double> _smoothed;
  bool _checking = false;
  bool _cancelPending = false;
};
