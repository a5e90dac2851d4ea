/*
 * Switches launch at login on or off and logs failures.
 */
#include "host/meter/login_item.h"

#include "host/meter/native_log.h"

bool LoginItem::set(bool on) {
  if (const auto failure = on ? _register() : _unregister())
    NativeLog::shared().add(
        (on ? QStringLiteral("Login item register failed: ") : QStringLiteral("Login item unregister failed: ")) +
        *failure);
  if (on && status() == Status::requiresApproval) openSystemSettings();
  // The status is read afresh, so after a failed change the answer is the real state and not the
  // one asked for.
  return isOn();
}

bool LoginItem::isOn() {
  const Status now = status();
  return now == Status::enabled || now == Status::requiresApproval;
}

bool LoginItem::openedAtLogin(const QStringList& arguments) {
  return arguments.contains(QLatin1String(openedAtLoginArgument));
}
