/*
 * Shows warnings through the desktop's notification service without blocking. Notify is sent
 * asynchronously and the id in its reply is remembered; a later ActionInvoked signal calls the
 * open hook only for a remembered id. With no session bus, or when the call fails, the warning
 * goes to the fallback hook instead.
 */
#include "host/meter/linux/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int timeoutMs = 5000;

}  // namespace

std::unique_ptr<PlanNotifier> makePlanNotifier(PlanNotifier::Hooks hooks) {
  return std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus(), std::move(hooks));
}

DesktopNotifier::DesktopNotifier(QDBusConnection bus, Hooks hooks) : bus(std::move(bus)), hooks(std::move(hooks)) {
  // The member is named through this-> because the parameter of the same name has just been moved
  // from. The signal can also concern other programs' notifications, hence the id check in the
  // slot.
  this->bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(_actionInvoked(uint, QString)));
}

void DesktopNotifier::notify(const QString& summary, const QString& body) {
  if (!bus.isConnected()) return _fallBack(summary, body, QStringLiteral("no session bus"));
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()},
                          {QStringLiteral("category"), QStringLiteral("network")}};
  // The 0 means that no earlier notification is replaced, and the -1 leaves the expiry time to the
  // service.
  call << QStringLiteral("Tavelin") << uint(0) << QStringLiteral("tavelin") << summary << body
       << QStringList{QStringLiteral("default"), QStringLiteral("Open Data Usage")} << hints << int(-1);
  // The watcher is a child of this object, which is also the connection's context, so no reply is
  // handled after the notifier is destroyed.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError())
      _fallBack(summary, body, reply.error().message());
    else
      shown.insert(reply.value());
  });
}

void DesktopNotifier::_actionInvoked(uint id, const QString& action) {
  if (action == QLatin1String("default") && shown.count(id) && hooks.open) hooks.open();
}

void DesktopNotifier::_fallBack(const QString& summary, const QString& body, const QString& why) {
  if (hooks.log)
    hooks.log(QStringLiteral("Data plan warning shown in the tray (no notification service: ") + why + ')');
  if (hooks.fallback) hooks.fallback(summary, body);
}
