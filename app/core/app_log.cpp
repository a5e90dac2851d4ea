/*
 * Collects log lines in a bounded buffer and mirrors them to a file. Text from the callers and the
 * error hooks passes through _add, which stamps it, and _push, which limits line length and line
 * count; a timer then leads to flushNow, which rewrites the whole file. Until init has set
 * logFile, lines stay in memory only.
 */
#include "app/core/app_log.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include "app/core/error_hooks.h"

namespace {

QString timestamp() { return QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm:ss.zzz")); }

// The file's text lines, split at "\n", "\r\n" or "\r", without an empty piece after the last break.
QStringList readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(file.readAll());
  if (decoder.hasError()) throw std::runtime_error("the log file is not UTF-8 text");
  // "\r\n" is tried first, so a Windows line end counts as one break and leaves no empty line
  // between.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(lineBreak);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

AppLog& AppLog::instance() {
  // Never destroyed: the hooks may still log while the process winds down.
  static auto* log = new AppLog;
  return *log;
}

AppLog::AppLog() {
  flushTimer.setSingleShot(true);
  QObject::connect(&flushTimer, &QTimer::timeout, [this] { flushNow(); });
}

QCoro::Task<> AppLog::init(QString directory) {
  try {
    if (directory.isEmpty() || !QDir().mkpath(directory)) throw std::runtime_error("no databases directory");
    const QString path = QDir(directory).filePath(fileName);
    if (QFile::exists(path)) _loadPreviousSession(path);
    // Set only after the old file was read: if reading throws, logFile stays empty and no flush
    // overwrites that file.
    logFile = path;
    if (auto* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, &flushTimer, [this] { flushNow(); });
  } catch (const std::exception&) {
    logFile.reset();
  }
  // Nothing is awaited; this statement is what makes the function a coroutine, as its Task return
  // type requires.
  co_return;
}

void AppLog::_loadPreviousSession(const QString& path) {
  const QStringList previous = readLines(path);
  // With 450 old lines k runs from 150 to 449; with 120 the start is held at 0. The lines already
  // carry their stamps, so they go straight to _push.
  for (qsizetype k = std::max<qsizetype>(0, previous.size() - previousSessionLines); k < previous.size(); ++k)
    _push(previous[k]);
  _push(previousSessionMarker);
}

void AppLog::installHooks() {
  ErrorHooks::onPrint = [this](QtMsgType type, const QString& message) {
    if (type == QtWarningMsg)
      w(message);
    else
      i(message);
  };
  ErrorHooks::onToolkitError = [this, previous = ErrorHooks::onToolkitError](const ToolkitError& error) {
    e(QStringLiteral("Qt error (%1)").arg(error.library), error.exception, error.stack);
    if (previous) previous(error);
  };
  // Returning true marks the error as handled, which CrashReporting passes on as not fatal when it
  // wraps this hook.
  ErrorHooks::onUncaughtError = [this](const QString& error, const QString& stack) {
    e(QStringLiteral("Uncaught error"), error, stack);
    return true;
  };
  ErrorHooks::beforeAbort = [this] { flushNow(); };
  ErrorHooks::install();
}

void AppLog::i(const QString& text) { _add('I', text); }

void AppLog::w(const QString& text) { _add('W', text); }

void AppLog::e(const QString& message, const QString& error, const QString& stack) {
  _add('E', message + QStringLiteral(": ") + error);
  if (!stack.isNull()) {
    // The cut to 12 lines comes before the blank test, so blank lines use up part of the
    // allowance.
    const QStringList trace = stack.split('\n').mid(0, maxStackLines);
    for (const QString& line : trace)
      if (!line.trimmed().isEmpty()) _push(QStringLiteral("    ") + line);
  }
  // Replaces the delay that _add has just started with 0 ms, now that the stack is in the buffer
  // too.
  _scheduleFlush(true);
}

QStringList AppLog::lines() const { return QStringList(buffer.begin(), buffer.end()); }

void AppLog::_add(QChar level, const QString& text) {
  for (const QString& piece : text.split('\n')) _push(timestamp() + ' ' + level + ' ' + piece);
  _scheduleFlush();
}

void AppLog::_push(QString line) {
  if (line.size() > maxLineLength) {
    // A shortened line has 501 characters with the ellipsis. Read back in the next session, it is
    // cut and marked again to the same text.
    line.truncate(maxLineLength);
    line += QChar(0x2026);
  }
  buffer.push_back(std::move(line));
  while (buffer.size() > static_cast<std::size_t>(maxLines)) buffer.pop_front();
}

void AppLog::_scheduleFlush(bool immediate) {
  if (!logFile) return;
  // Starting a running timer begins its wait anew, so a burst of lines ends in one write.
  flushTimer.start(immediate ? 0 : flushDelayMs);
}

void AppLog::flushNow() {
  flushTimer.stop();
  if (!logFile) return;
  // A failed write is dropped; the next flush tries again.
  QSaveFile out(*logFile);
  if (!out.open(QIODevice::WriteOnly)) return;
  for (const QString& line : buffer) {
    out.write(line.toUtf8());
    out.write("\n", 1);
  }
  // QSaveFile writes to a temporary file and replaces the old one only here, so an interrupted
  // write leaves the previous mirror whole.
  out.commit();
}
