#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "tests/support/event_loop.h"

namespace detail {

template <typename T>
struct Outcome {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
    } else {
      outcome->value = co_await task;
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
}

}  // namespace detail

// Runs the event loop until `task` ends and returns its result or throws its error; throws
// std::runtime_error when it has not ended within `ms` milliseconds.
template <typename T>
T awaitTask(QCoro::Task<T> task, int ms = 30000) {
  auto outcome = std::make_shared<detail::Outcome<T>>();
  detail::capture(std::move(task), outcome);
  if (!runUntil([&] { return outcome->done; }, ms)) throw std::runtime_error("task did not finish in time");
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}
