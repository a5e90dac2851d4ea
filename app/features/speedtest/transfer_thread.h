#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include "app/features/speedtest/completion.h"
#include "app/features/speedtest/transfer_messages.h"

// The main thread's handle of the transfer worker thread: starts it, sends it commands and routes its
// messages. Lives on the main thread; one per speed test.
class TransferThread : public QObject {
 public:
  using ServerInfoHandler = std::function<void(const ServerInfo&)>;
  using TickHandler = std::function<void(const Tick&)>;
  using UncaughtErrorHandler = std::function<void(const QString& error, const QString& stack)>;

  // Starts the worker thread; completes once the worker is ready for commands.
  static QCoro::Task<std::unique_ptr<TransferThread>> spawn(ServerInfoHandler onServerInfo);

  // Runs one phase and returns its totals; zero totals once stopped.
  QCoro::Task<Totals> run(Start start, TickHandler onTick);

  // Stops the worker; a phase in flight still reports the totals it reached. Safe to call again.
  void stop();

  // Whether the worker thread has ended.
  bool exited() const { return hasExited; }

  // Where errors that escaped the worker's handlers go (the App's log once it exists).
  static void setUncaughtErrorHandler(UncaughtErrorHandler handler);

  ~TransferThread() override;

 private:
  explicit TransferThread(ServerInfoHandler onServerInfo);
  void _receive(const MainMessage& message);
  std::optional<Completion<Totals>> _endPhase();

  std::shared_ptr<MessagePort<MainMessage>> port;
  ServerInfoHandler onServerInfo;
  Completion<bool> ready;
  std::shared_ptr<MessagePort<WorkerCommand>> commandPort;
  bool stopped = false;
  bool hasExited = false;
  TickHandler onTick;
  std::optional<Completion<Totals>> completion;
};
