#pragma once

#include <stdexcept>

#include <QString>

// A command that could not do its work (exit status 1); the message goes to standard error.
class CommandFailure : public std::runtime_error {
 public:
  explicit CommandFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A command line that does not make sense (exit status 2).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace exit_status {
constexpr int ok = 0;
constexpr int failed = 1;
constexpr int badUsage = 2;
}  // namespace exit_status
