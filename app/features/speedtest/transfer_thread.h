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

  // Starts the worker thread; completes once the worker is ready for commands.
  static QCoro::Task<std::unique_ptr<TransferThread>> spawn(ServerInfoHandler onServerInfo);

  // Runs one phase and returns its totals; zero totals once stopped.
  QCoro::Task<Totals> run(Start start, TickHandler onTick);

  // Stops the worker; a phase in flight still reports the totals it reached. Safe to call again.
  void stop();

  // Whether the worker thread has ended.
  bool exited() const { return hasExited; }

  ~TransferThread() override;

  // Handles one message from the worker. An error that escaped the worker's handlers goes to the
  // App's uncaught-error handler, like any other uncaught error; the worker keeps running.
  void _receive(const MainMessage& message);

 private:
  explicit TransferThread(ServerInfoHandler onServerInfo);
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
