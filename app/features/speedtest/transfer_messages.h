#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include <QString>
#include <QUrl>

#include "app/features/speedtest/message_port.h"
#include "app/features/speedtest/server_info.h"
#include "app/features/speedtest/speed_test_error.h"

// The messages between the main thread and the transfer worker. Each is a value, copied across.

// Run one phase in the given direction for the given time.
struct Start {
  bool upload = false;
  std::chrono::milliseconds duration{0};
  int streams = 6;
  QUrl base;
  QString caFile;  // certificates to trust instead of the system's; empty for the real service
};

// Stop at once and end the worker thread.
struct Stop {};

using WorkerCommand = std::variant<Start, Stop>;

// Sent once by the worker right after it starts: where to send commands.
struct CommandPort {
  std::shared_ptr<MessagePort<WorkerCommand>> port;
};

// Progress of a phase, every 150 ms.
struct Tick {
  std::chrono::milliseconds elapsed{0};
  qint64 bytes = 0;
};

// The end of a phase.
struct Totals {
  std::chrono::milliseconds elapsed{0};
  qint64 bytes = 0;
  int failures = 0;
  std::optional<SpeedTestError> error;
  std::optional<SpeedTestError> httpError;
};

// An error that escaped a command handler of the worker; the worker keeps running.
struct UncaughtError {
  QString error;
  QString stack;
};

// The worker thread has ended.
struct ExitNotice {};

using MainMessage = std::variant<CommandPort, Tick, ServerInfo, Totals, UncaughtError, ExitNotice>;
