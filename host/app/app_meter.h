#pragma once

#include <functional>

#include <QString>

namespace engine {
class MethodChannel;
}

// The meter service as the application sees it. The meter lives in its own library; the program's
// entry installs these hooks once it has registered the service. Until then (and in a program built
// without it) the application runs as if there were no meter: commands are not sent and closing the
// window quits.
namespace AppMeter {

struct Hooks {
  std::function<bool()> enabled;                          // the tray meter is switched on
  std::function<bool()> trayVisible;                      // its tray item is on screen
  std::function<void()> flush;                            // books the last usage and waits until it is written
  std::function<const engine::MethodChannel*()> channel;  // the "qor/meter" channel, when it exists
  std::function<void(const QString& line)> log;           // the host's native log
};

void install(Hooks hooks);
void reset();

bool exists();
bool enabled();
bool trayVisible();
void flush();
const engine::MethodChannel* channel();
// Writes to the native log; without one, to Qt's message log.
void log(const QString& line);

}  // namespace AppMeter
