/*
 * Forwards each call to a replaceable set of hooks and falls back to a harmless answer when the
 * hook is empty.
 */
#include "host/app/app_meter.h"

#include <QDebug>

namespace AppMeter {
namespace {

Hooks& hooks() {
  static Hooks installed;
  return installed;
}

}  // namespace

void install(Hooks h) { hooks() = std::move(h); }
void reset() { hooks() = {}; }

// The `enabled` hook alone decides this; the other hooks may still be empty.
bool exists() { return static_cast<bool>(hooks().enabled); }
bool enabled() { return exists() && hooks().enabled(); }
bool trayVisible() { return hooks().trayVisible && hooks().trayVisible(); }

void flush() {
  if (hooks().flush) hooks().flush();
}

const engine::MethodChannel* channel() { return hooks().channel ? hooks().channel() : nullptr; }

void log(const QString& line) {
  if (hooks().log)
    hooks().log(line);
  else
    qInfo().noquote() << line;
}

}  // namespace AppMeter
