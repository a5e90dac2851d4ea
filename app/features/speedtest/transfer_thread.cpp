/*
 * Runs the transfer worker on a thread of its own and talks to it through two message ports, one
 * for each direction. spawn waits for the worker's CommandPort, run sends a Start and waits for
 * the Totals that _receive hands over, and stop sends a Stop. When the thread ends, its ExitNotice
 * settles a spawn or run that is still waiting.
 */
#include "app/features/speedtest/transfer_thread.h"

#include <QThread>

#include "app/core/error_hooks.h"
#include "app/features/speedtest/poll_dispatcher.h"
#include "app/features/speedtest/transfer_worker.h"

namespace {

// The worker thread: runs a TransferWorker on its own event loop until told to end, then says so.
class WorkerThread : public QThread {
 public:
  explicit WorkerThread(std::shared_ptr<MessagePort<MainMessage>> mainPort) : mainPort(std::move(mainPort)) {
    setObjectName("speed test");
    // The thread object deletes itself, so TransferThread keeps no pointer to it.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
  }

 protected:
  void run() override {
    {
      // The inner scope destroys the worker before the exit notice is sent.
      TransferWorker worker(mainPort);
      exec();
    }
    mainPort->send(ExitNotice{});
  }

 private:
  std::shared_ptr<MessagePort<MainMessage>> mainPort;
};

}  // namespace

TransferThread::TransferThread(ServerInfoHandler onServerInfo)
    : port(std::make_shared<MessagePort<MainMessage>>(this, [this](const MainMessage& m) { _receive(m); })),
      onServerInfo(std::move(onServerInfo)) {}

// The port's handler captures this, so the port is closed before the object goes.
TransferThread::~TransferThread() {
  stop();
  port->close();
}

QCoro::Task<std::unique_ptr<TransferThread>> TransferThread::spawn(ServerInfoHandler onServerInfo) {
  std::unique_ptr<TransferThread> handle(new TransferThread(std::move(onServerInfo)));
  auto* thread = new WorkerThread(handle->port);
  // Qt accepts a dispatcher only before the thread starts.
  thread->setEventDispatcher(new PollDispatcher);
  thread->start();
  co_await handle->ready;
  co_return handle;
}

QCoro::Task<Totals> TransferThread::run(Start start, TickHandler onTick) {
  // Checked before the port, so a run after stop() gives zero totals even when the worker has
  // already exited.
  if (stopped) co_return Totals{};
  if (!commandPort) throw SpeedTestError(SpeedTestError::Kind::state, "Speed test worker has exited");
  completion.emplace();
  // The wait needs its own copy, because _endPhase empties the member. Only one phase may run at a
  // time, as emplace replaces a completion still in use.
  const Completion<Totals> phase = *completion;
  this->onTick = std::move(onTick);
  commandPort->send(std::move(start));
  co_return co_await phase;
}

void TransferThread::stop() {
  if (stopped) return;
  stopped = true;
  if (commandPort) commandPort->send(Stop{});
}

// Clears the phase before its completion is settled, so that a caller who resumes can start the
// next run.
std::optional<Completion<Totals>> TransferThread::_endPhase() {
  onTick = nullptr;
  return std::exchange(completion, std::nullopt);
}

void TransferThread::_receive(const MainMessage& message) {
  if (const auto* command = std::get_if<CommandPort>(&message)) {
    commandPort = command->port;
    if (stopped) commandPort->send(Stop{});  // stopped while it was starting
    ready.complete(true);
  } else if (const auto* tick = std::get_if<Tick>(&message)) {
    if (onTick) onTick(*tick);
  } else if (const auto* info = std::get_if<ServerInfo>(&message)) {
    onServerInfo(*info);
  } else if (const auto* totals = std::get_if<Totals>(&message)) {
    if (auto phase = _endPhase()) phase->complete(*totals);
  } else if (const auto* uncaught = std::get_if<UncaughtError>(&message)) {
    ErrorHooks::reportUncaught(uncaught->error, uncaught->stack);
  } else {
    commandPort.reset();
    port->close();
    hasExited = true;
    const auto error = std::make_exception_ptr(SpeedTestError(SpeedTestError::Kind::state, "Speed test worker exited"));
    if (!ready.done()) ready.fail(error);
    // After stop() the exit is expected and the phase yields zero totals; otherwise the run fails.
    if (auto phase = _endPhase()) stopped ? phase->complete(Totals{}) : phase->fail(error);
  }
}
