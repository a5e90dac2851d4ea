/*
 * Runs one speed test at a time as a chain of coroutines: start() asks for the network type and
 * makes an engine, then _measure and _save carry its figures into `state`, with changed() telling
 * the listeners. A cancel or the end of the controller can come while a coroutine waits, so after
 * a wait the code checks whether it may still touch `state`. The engine serves as the token: a run
 * counts only while the controller holds that same engine, uncancelled.
 */
#include "app/features/speedtest/speed_test_controller.h"

#include <utility>

#include <QDateTime>

#include "app/core/app_log.h"
#include "app/core/error_hooks.h"
#include "app/core/meter_channel.h"
#include "app/features/speedtest/local_service.h"

namespace {

// Rates are drawn only once the upload has settled past its first bursts.
constexpr double uploadShownFrom = 0.08;

std::shared_ptr<SpeedTestEngine> serviceEngine(int seconds) {
  return std::make_shared<SpeedTestEngine>(std::chrono::seconds(seconds), speedTestService());
}

// A server that could not be reached, as opposed to a fault of the test itself.
bool isUnreachable(const SpeedTestError& error) {
  using Kind = SpeedTestError::Kind;
  return error.kind == Kind::socket || error.kind == Kind::tls || error.kind == Kind::http ||
         error.kind == Kind::timeout;
}

}  // namespace

SpeedTestController::SpeedTestController(HistoryController& history, QObject* parent)
    : SpeedTestController(history, serviceEngine, parent) {}

SpeedTestController::SpeedTestController(HistoryController& history, EngineFactory makeEngine, QObject* parent)
    : QObject(parent), history(history), makeEngine(std::move(makeEngine)) {}

SpeedTestController::~SpeedTestController() {
  if (engine) engine->cancel();
}

bool SpeedTestController::busy() const {
  // `_checking` covers the wait for the network type, when `phase` still holds the value the last
  // run left.
  return _checking || state.phase == TestPhase::latency || state.phase == TestPhase::download ||
         state.phase == TestPhase::upload;
}

QCoro::Task<> SpeedTestController::start(int seconds) {
  if (busy()) co_return;
  _reset();
  const QPointer<SpeedTestController> self(this);
  const bool goOn = co_await _checkNetwork();
  // The controller may be gone after the wait, so `self` is tested before a member is used.
  if (!self || !goOn) co_return;

  // `run` shares ownership of the engine, which therefore outlives a cancel() that clears the
  // member while a measurement is still waiting on it.
  const Run run{self, makeEngine(seconds)};
  engine = run.engine;
  AppLog::instance().i(QStringLiteral("Speed test start: %1, %2s per direction").arg(state.network).arg(seconds));
  std::optional<QString> failure;
  QString detail;
  try {
    co_await _measure(run);
  } catch (const SpeedTestError& error) {
    failure = isUnreachable(error) ? unreachableMessage : genericMessage;
    detail = QString::fromStdString(error.what());
  } catch (...) {
    failure = genericMessage;
    detail = ErrorHooks::describe(std::current_exception());
  }
  // A cancel can surface as an exception, such as the engine's "No latency samples"; it must not
  // turn the idle phase into a failed one.
  if (failure && !run.stale()) _fail(*failure, detail);
  run.cleanUp();
}

QCoro::Task<bool> SpeedTestController::_checkNetwork() {
  const QPointer<SpeedTestController> self(this);
  _checking = true;
  QString network;
  try {
    network = co_await MeterChannel::networkType();
  } catch (...) {
    if (self) {
      _checking = false;
      _cancelPending = false;  // a cancel of this start must not swallow the next one
    }
    throw;
  }
  if (!self) co_return false;
  state.network = network;
  _checking = false;
  // Tested before the offline case: cancel() has already set idle and notified, and a cancelled
  // start must not end in the offline message.
  if (std::exchange(_cancelPending, false)) co_return false;
  if (network == QLatin1String("none")) {
    state.phase = TestPhase::failed;
    state.error = offlineMessage;
    _notify();
    co_return false;
  }
  co_return true;
}

// The callbacks borrow `run` from this coroutine's frame, which lives on while the engine call
// they were passed to is awaited. They test stale() first so that a late report cannot change the
// state.
QCoro::Task<> SpeedTestController::_measure(Run run) {
  // Named rather than temporary: g++ 12 mishandles some temporaries of a co_await expression.
  const SpeedTestEngine::LatencyProgress onLatency = [this, &run](double fraction, double sampleMs) {
    if (run.stale()) return;
    state.progress = fraction;
    state.ping = sampleMs;
    state.server = run.engine->colo;
    _notify();
  };
  const SpeedTestEngine::RateProgress onDownload = [this, &run](double mbps, double fraction) {
    if (run.stale()) return;
    state.live = _smooth(mbps);
    state.progress = fraction;
    state.downSamples.append(state.live);
    _notify();
  };
  const SpeedTestEngine::RateProgress onUpload = [this, &run](double mbps, double fraction) {
    if (run.stale()) return;
    state.progress = fraction;
    // Below 0.08 just the progress moves. The early rates are kept out of _smooth too, so they do
    // not weigh on the first one shown.
    if (fraction >= uploadShownFrom) {
      state.live = _smooth(mbps);
      state.upSamples.append(state.live);
    }
    _notify();
  };

  state.phase = TestPhase::latency;
  _notify();
  const Latency latency = co_await run.engine->measureLatency(onLatency);
  // A cancelled engine can return zeros instead of throwing, so this check comes before the
  // figures are stored.
  if (run.stale()) co_return;
  state.ping = latency.ping;
  state.jitter = latency.jitter;

  state.phase = TestPhase::download;
  state.progress = 0;
  _notify();
  _smoothed.reset();
  const double down = co_await run.engine->measureDownload(onDownload);
  if (run.stale()) co_return;
  state.download = down;

  state.phase = TestPhase::upload;
  // Without these resets the upload would open on the last download rate, and its first average
  // would still carry 60% of it.
  _smoothed.reset();
  state.live = 0;
  state.progress = 0;
  _notify();
  const double up = co_await run.engine->measureUpload(onUpload);
  if (run.stale()) co_return;
  state.upload = up;
  state.live = 0;

  co_await _save(run);
}

QCoro::Task<> SpeedTestController::_save(Run run) {
  const SpeedTestEngine& measured = *run.engine;
  AppLog::instance().i(
      QStringLiteral("Speed test done: ping %1 ms, jitter %2 ms, down %3 Mbps, up %4 Mbps, server %5")
          .arg(QString::number(state.ping.value_or(0), 'f', 1), QString::number(state.jitter.value_or(0), 'f', 1),
               QString::number(state.download.value_or(0), 'f', 2), QString::number(state.upload.value_or(0), 'f', 2),
               measured.colo.value_or(QStringLiteral("null"))));
  state.server = measured.colo;

  SpeedTestResult result;
  result.time = QDateTime::currentDateTime();
  result.download = state.download.value_or(0);
  result.upload = state.upload.value_or(0);
  result.ping = state.ping.value_or(0);
  result.jitter = state.jitter.value_or(0);
  result.net = state.network;
  result.server = measured.city ? measured.city : measured.colo;
  result.ip = measured.ip;
  result.dataUsed = measured.dataUsed;
  result.loadedPingDown = measured.loadedPingDown;
  result.loadedPingUp = measured.loadedPingUp;

  // `phase` still reads upload during this wait, so unless the run is cancelled, busy() refuses a
  // new start until the result is stored.
  const SpeedTestResult stored = co_await history.add(std::move(result));
  if (run.stale()) co_return;  // saved, but a newer run or a cancel owns the screen now
  state.lastResult = stored;
  state.phase = TestPhase::done;
  _notify();
}

void SpeedTestController::_fail(const QString& message, const QString& detail) {
  state.phase = TestPhase::failed;
  state.live = 0;
  state.error = message;
  AppLog::instance().e(QStringLiteral("Speed test failed"), detail);
  _notify();
}

void SpeedTestController::cancel() {
  // With no engine yet there is nothing to stop, so the flag makes _checkNetwork give up once the
  // host answers.
  if (_checking && !engine) _cancelPending = true;
  if (engine) engine->cancel();
  engine = nullptr;
  state.phase = TestPhase::idle;
  state.live = 0;
  _notify();
}

// Unlike cancel(), leaves `phase` alone and emits nothing; the cancelled engine is enough to make
// the run stale.
void SpeedTestController::dispose() {
  if (engine) engine->cancel();
  disconnect(this, &SpeedTestController::changed, nullptr, nullptr);
}

double SpeedTestController::_smooth(double x) {
  // Rates of 100, 50 and 50 come out as 100, 80 (0.6 × 100 + 0.4 × 50) and 68.
  if (_smoothed) x = 0.6 * *_smoothed + 0.4 * x;
  _smoothed = x;
  return x;
}

// Keeps the last phase and network, so they do not fall back to idle and "other" while the host is
// being asked.
void SpeedTestController::_reset() {
  const TestPhase phase = state.phase;
  const QString network = state.network;
  state = State{};
  state.phase = phase;
  state.network = network;
}

bool SpeedTestController::Run::stale() const {
  return !controller || engine->cancelled || controller->engine != engine;
}

// The engine's cancel also ends its transfer worker thread.
void SpeedTestController::Run::cleanUp() const {
  engine->cancel();
  if (controller && controller->engine == engine) controller->engine = nullptr;
}
