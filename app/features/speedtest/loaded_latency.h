#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QHostAddress>

// The latency while a transfer phase loads the link: every 400 ms one timed TCP handshake with the
// test server, timed like the idle ping, on a socket of its own (never one of the transfers'), one
// at a time. The phase's figure is the median of its samples. Made when a phase starts and stopped
// when it ends; its samples never enter the idle ping.
class LoadedLatencySampler {
 public:
  static constexpr std::chrono::milliseconds interval{400};

  // Starts sampling: the first handshake one interval from now, none starting once `phaseLength`
  // has passed (the phase's load is over by then, even if its totals arrive later).
  LoadedLatencySampler(QHostAddress address, quint16 port, std::chrono::milliseconds phaseLength);
  ~LoadedLatencySampler();
  LoadedLatencySampler(const LoadedLatencySampler&) = delete;
  LoadedLatencySampler& operator=(const LoadedLatencySampler&) = delete;

  // Ends sampling at once, dropping a handshake in flight; the median of the samples taken, absent
  // when there is none. Safe to call more than once.
  std::optional<double> stop();
  // Handshakes completed, for the estimate of the data a test moved.
  int handshakes() const;

  // The median in ms; absent for no samples.
  static std::optional<double> medianOf(const std::vector<double>& samples);

 private:
  struct State;
  static QCoro::Task<> _run(std::shared_ptr<State> state, QHostAddress address, quint16 port,
                            std::chrono::milliseconds phaseLength);

  std::shared_ptr<State> state;  // shared with the sampling loop, which may end after the sampler
};
