#pragma once

#include <stdexcept>
#include <string>

// A failure of a speed-test measurement. The kind lets the caller tell a server it could not reach
// (socket, TLS, HTTP status, time limit) from a fault of the test itself (state).
class SpeedTestError : public std::runtime_error {
 public:
  enum class Kind { socket, tls, http, timeout, state };

  SpeedTestError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}

  Kind kind;
};
