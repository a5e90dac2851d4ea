/*
 * Routes Qt messages and uncaught exceptions to the replaceable handlers in ErrorHooks. install
 * puts messageHandler and terminateHandler in place and remembers the ones before them, which are
 * called afterwards. A Qt message passes through dispatch, which picks the handler by severity and
 * runs it on the main thread. Exceptions from guard and from std::terminate meet in
 * reportUncaught.
 */
#include "app/core/error_hooks.h"

#include <execinfo.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace {

QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;
// One flag per thread, so a message being handled on one thread does not silence the handlers for
// another.
thread_local bool handlingMessage = false;

// False while no application object exists; onMain then drops its work, as there is no loop to
// post to.
bool onMainThread() {
  const auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Runs `work` on the main thread: at once when already there, otherwise posted to its loop.
void onMain(std::function<void()> work) {
  if (onMainThread())
    work();
  else if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// Copies the context into strings of its own, because the context's pointers need not outlive the
// handler call, while a posted error is read later.
ToolkitError toolkitError(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  QString where;
  if (context.function) where = QStringLiteral("%1 (%2:%3)").arg(context.function, context.file).arg(context.line);
  return {message, where, context.category ? QString::fromUtf8(context.category) : QStringLiteral("default"),
          type == QtFatalMsg ? QStringLiteral("fatal") : QStringLiteral("critical")};
}

void dispatch(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    auto error = toolkitError(type, context, message);
    if (type == QtFatalMsg && onMainThread()) {
      // Qt aborts right after this handler returns: nothing posted would ever run.
      if (ErrorHooks::onToolkitError) ErrorHooks::onToolkitError(error);
      if (ErrorHooks::beforeAbort) ErrorHooks::beforeAbort();
    } else {
      onMain([error] {
        if (ErrorHooks::onToolkitError) ErrorHooks::onToolkitError(error);
      });
    }
  } else if (ErrorHooks::onPrint) {
    onMain([type, message] {
      // Asked again because the handler may have been cleared between posting and running.
      if (ErrorHooks::onPrint) ErrorHooks::onPrint(type, message);
    });
  }
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // A message raised while handling one (the log's own file writing, say) only goes to the console.
  if (!handlingMessage) {
    handlingMessage = true;
    dispatch(type, context, message);
    handlingMessage = false;
  }
  if (previousMessageHandler) previousMessageHandler(type, context, message);
}

// The call stack at this point, one frame a line, when the C library can tell.
QString currentStack() {
  void* frames[32];
  const int count = backtrace(frames, 32);
  char** names = backtrace_symbols(frames, count);
  if (!names) return {};
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QString::fromLocal8Bit(names[i]);
  // backtrace_symbols allocates the array and its strings as one block, so a single free releases
  // them all.
  free(names);
  return lines.join('\n');
}

[[noreturn]] void terminateHandler() {
  // current_exception is null when std::terminate was called without an exception; then nothing is
  // reported.
  if (auto error = std::current_exception()) ErrorHooks::reportUncaught(error, currentStack());
  if (ErrorHooks::beforeAbort) ErrorHooks::beforeAbort();
  if (previousTerminate) previousTerminate();
  // Reached when there is no previous handler or it returns; a terminate handler must not return.
  std::abort();
}

}  // namespace

void ErrorHooks::install() {
  static bool installed = false;
  // A second pass would store messageHandler as its own previous handler, and each message would
  // then call it without end.
  if (installed) return;
  installed = true;
  previousMessageHandler = qInstallMessageHandler(&messageHandler);
  previousTerminate = std::set_terminate(&terminateHandler);
}

QString ErrorHooks::describe(std::exception_ptr error) {
  try {
    // An exception_ptr can only be read by rethrowing it. It must not be null.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}

bool ErrorHooks::reportUncaught(std::exception_ptr error, const QString& stack) {
  return reportUncaught(describe(error), stack);
}

bool ErrorHooks::reportUncaught(const QString& error, const QString& stack) {
  return onUncaughtError ? onUncaughtError(error, stack) : false;
}

void ErrorHooks::guard(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    reportUncaught(std::current_exception());
  }
}
