#include "app/features/speedtest/loaded_latency.h"

#include <qcoro/qcorotimer.h>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>

#include "app/features/speedtest/speed_test_engine.h"
#include "app/features/speedtest/tcp_handshake.h"

using namespace std::chrono_literals;

namespace {

constexpr auto connectLimit = 3s;

}  // namespace

struct LoadedLatencySampler::State {
  bool stopped = false;
  std::vector<double> samples;  // ms
  QPointer<QTcpSocket> inFlight;
};

LoadedLatencySampler::LoadedLatencySampler(QHostAddress address, quint16 port, std::chrono::milliseconds phaseLength)
    : state(std::make_shared<State>()) {
  _run(state, std::move(address), port, phaseLength);
}

LoadedLatencySampler::~LoadedLatencySampler() { stop(); }

std::optional<double> LoadedLatencySampler::stop() {
  state->stopped = true;
  if (state->inFlight) state->inFlight->abort();
  return medianOf(state->samples);
}

int LoadedLatencySampler::handshakes() const { return int(state->samples.size()); }

std::optional<double> LoadedLatencySampler::medianOf(const std::vector<double>& samples) {
  if (samples.empty()) return std::nullopt;
  return SpeedTestEngine::medianOf(samples);
}

// Runs on its own, not awaited: `stop` ends it at its next step.
QCoro::Task<> LoadedLatencySampler::_run(std::shared_ptr<State> state, QHostAddress address, quint16 port,
                                         std::chrono::milliseconds phaseLength) {
  QElapsedTimer clock;
  clock.start();
  for (auto due = interval; due < phaseLength; due += interval) {
    // A handshake slower than the interval delays the next one: never two sockets at once.
    const auto wait = due - std::chrono::milliseconds(clock.elapsed());
    if (wait > 0ms) co_await QCoro::sleepFor(wait);
    if (state->stopped) co_return;
    try {
      const auto took = co_await timeHandshake(address, port, connectLimit, state->inFlight);
      if (state->stopped) co_return;  // finished after the phase had ended
      state->samples.push_back(double(took.count()) / 1000);
    } catch (const SpeedTestError&) {
      // A lost handshake says nothing about the delay of the others; the next slot goes on.
      if (state->stopped) co_return;
    }
  }
}
