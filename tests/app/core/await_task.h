/*
 * Lets ordinary test code wait for a coroutine: `awaitTask` starts `settle`, which stores the
 * result or exception in a shared Outcome, and runs the event loop until either is there.
 */
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include <qcoro/qcorotask.h>

#include "tests/support/event_loop.h"

// Runs the event loop until a task completes; returns its value or rethrows its exception.
namespace awaiting {

// An optional cannot hold void, so a void task stores a monostate to mark completion.
template <typename T>
using Slot = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct Outcome {
  std::optional<Slot<T>> value;
  std::exception_ptr error;
};

// The coroutine owns a share of the outcome, because it may still be running after `awaitTask` has
// timed out and returned.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      outcome->value.emplace();
    } else {
      outcome->value = co_await task;
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
}

}  // namespace awaiting

template <typename T>
T awaitTask(QCoro::Task<T> task, int ms = 5000) {
  auto outcome = std::make_shared<awaiting::Outcome<T>>();
  awaiting::settle(std::move(task), outcome);
  if (!runUntil([&] { return outcome->value || outcome->error; }, ms))
    throw std::runtime_error("the task did not complete");
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}
