#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QTimer>

// A one-shot result that one coroutine awaits on the thread that made the Completion.
// The awaiting coroutine is always resumed from that thread's event loop, never inside the call that
// completes it, so the woken code may freely delete whoever completed it (an HTTP client, a thread
// handle). The state is shared with the posted resumption, so the owner may go away first. After a
// timed wait ran out, the same Completion may be awaited again.
template <typename T>
class Completion {
 public:
  Completion() : state(std::make_shared<State>()) {}

  bool done() const { return state->done; }

  void complete(T value) {
    if (state->done) return;
    state->value = std::move(value);
    _finish();
  }

  void fail(std::exception_ptr error) {
    if (state->done) return;
    state->error = std::move(error);
    _finish();
  }

  // Awaits the result; throws what `fail` was given.
  auto operator co_await() const { return Awaiter{state, std::nullopt}; }

  // Awaits the result for at most `limit`; an empty optional when the time ran out first.
  auto within(std::chrono::milliseconds limit) const { return TimedAwaiter{Awaiter{state, limit}}; }

 private:
  struct State {
    bool done = false;
    bool resumed = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::unique_ptr<QTimer> limit;
  };

  static void _resume(const std::shared_ptr<State>& state) {
    if (state->resumed || !state->waiter) return;
    state->resumed = true;
    QTimer::singleShot(0, [state] {
      state->limit.reset();
      state->waiter.resume();
    });
  }

  void _finish() {
    state->done = true;
    _resume(state);
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    std::optional<std::chrono::milliseconds> limit;

    bool await_ready() const { return state->done; }
    void await_suspend(std::coroutine_handle<> waiter) {
      state->waiter = waiter;
      state->resumed = false;  // awaited again after an earlier wait ran out of time
      if (!limit) return;
      state->limit = std::make_unique<QTimer>();
      state->limit->setSingleShot(true);
      QObject::connect(state->limit.get(), &QTimer::timeout, [weak = std::weak_ptr<State>(state)] {
        if (auto s = weak.lock()) _resume(s);
      });
      state->limit->start(*limit);
    }
    T await_resume() {
      if (state->error) std::rethrow_exception(state->error);
      return std::move(*state->value);
    }
  };

  struct TimedAwaiter {
    Awaiter inner;
    bool await_ready() const { return inner.await_ready(); }
    void await_suspend(std::coroutine_handle<> waiter) { inner.await_suspend(waiter); }
    std::optional<T> await_resume() {
      if (!inner.state->done) return std::nullopt;
      return inner.await_resume();
    }
  };

  std::shared_ptr<State> state;
};
