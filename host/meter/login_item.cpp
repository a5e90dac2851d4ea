#include "host/meter/login_item.h"

#include <QDebug>

bool LoginItem::set(bool on) {
  if (const auto failure = on ? _register() : _unregister())
    _log((on ? QStringLiteral("Login item register failed: ") : QStringLiteral("Login item unregister failed: ")) +
         *failure);
  if (on && status() == Status::requiresApproval) openSystemSettings();
  return isOn();
}

bool LoginItem::isOn() {
  const Status now = status();
  return now == Status::enabled || now == Status::requiresApproval;
}

bool LoginItem::openedAtLogin(const QStringList& arguments) {
  return arguments.contains(QLatin1String(openedAtLoginArgument));
}

void LoginItem::_log(const QString& line) {
  if (nativeLog)
    nativeLog(line);
  else
    qWarning().noquote() << line;
}
