#include "host/menubar/linux/status_notifier_watch.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString& watcherInterface = StatusNotifierWatch::watcherService;

}  // namespace

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent),
      bus(bus),
      serviceWatcher(StatusNotifierWatch::watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
  connect(&serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& newOwner) { _ownerChanged(newOwner); });
  // Any sender: naming the watcher's service here would make Qt look up its owner with a blocking call.
  // The slots keep only what the current owner sends.
  this->bus.connect(QString(), watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(_hostRegistered(QDBusMessage)));
  this->bus.connect(QString(), watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostUnregistered"), this,
                    SLOT(_hostUnregistered(QDBusMessage)));
  _askOwner();
}

bool StatusNotifierWatch::hasWatcher() const { return !owner.isEmpty(); }

bool StatusNotifierWatch::hasHost() const { return host; }

void StatusNotifierWatch::_askOwner() {
  const auto call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
      << watcherService;
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  // The service watcher was set up first, so its news and this answer arrive in the order they happened.
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
    pending->deleteLater();
    const QDBusPendingReply<QString> reply = *pending;
    const bool first = !known;
    known = true;
    const bool owned = reply.isValid() && !reply.value().isEmpty();
    _ownerChanged(owned ? reply.value() : QString());
    // Without a watcher nothing else changed, but the answer itself is news.
    if (first && !owned) emit changed();
  });
}

void StatusNotifierWatch::_ownerChanged(const QString& newOwner) {
  if (newOwner == owner) return;
  const bool hadWatcher = hasWatcher();
  const bool hadHost = host;
  owner = newOwner;
  if (owner.isEmpty()) host = false;
  if (hasWatcher()) {
    emit watcherAppeared();
    _readHost();
  }
  if (hadWatcher != hasWatcher() || hadHost != host) emit changed();
}

void StatusNotifierWatch::_readHost() {
  const auto call = QDBusMessage::createMethodCall(
                        owner, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
                    << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, askedOwner = owner] {
    pending->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *pending;
    // An answer from a watcher that has gone since says nothing about the current one.
    if (askedOwner != owner || !reply.isValid()) return;
    _setHost(reply.value().variant().toBool());
  });
}

void StatusNotifierWatch::_setHost(bool value) {
  if (value == host) return;
  host = value;
  emit changed();
}

void StatusNotifierWatch::_hostRegistered(const QDBusMessage& message) {
  if (!owner.isEmpty() && message.service() == owner) _setHost(true);
}

void StatusNotifierWatch::_hostUnregistered(const QDBusMessage& message) {
  // Other hosts may remain.
  if (!owner.isEmpty() && message.service() == owner) _readHost();
}
