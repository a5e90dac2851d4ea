/*
 * Reads D-Bus properties with blocking calls and turns the replies into plain Qt values. The calls
 * share one helper that reduces an error, a timeout or a reply without arguments to an invalid
 * QVariant. The converters turn that into an empty map, string or list, so callers can chain reads
 * and test only the result they need.
 */
#include "host/meter/linux/dbus_properties.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace DBusProperties {
namespace {

// Milliseconds for one call; a chain of reads can block for several times as long.
constexpr int timeoutMs = 3000;
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QVariant firstReplyArgument(const QDBusConnection& bus, const QDBusMessage& call) {
  const auto reply = bus.call(call, QDBus::Block, timeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().constFirst();
}

}  // namespace

QVariantMap all(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface) {
  auto call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("GetAll"));
  call << interface;
  return map(firstReplyArgument(bus, call));
}

QVariant one(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
             const QString& name) {
  auto call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
  call << interface << name;
  // Get returns its value wrapped in a variant, which is unwrapped here. After a failed call the
  // cast gives an empty QDBusVariant, so the result is an invalid QVariant.
  return firstReplyArgument(bus, call).value<QDBusVariant>().variant();
}

bool hasOwner(const QDBusConnection& bus, const QString& service) {
  auto call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  call << service;
  return firstReplyArgument(bus, call).toBool();
}

QString objectPath(const QVariant& value) {
  const auto path = value.value<QDBusObjectPath>().path();
  return path == QStringLiteral("/") ? QString() : path;
}

QStringList objectPaths(const QVariant& value) {
  QList<QDBusObjectPath> listed;
  // The list may arrive already converted or as a QDBusArgument still to be demarshalled; a value
  // of another type leaves the list empty.
  if (value.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>())
    listed = value.value<QList<QDBusObjectPath>>();
  else if (value.metaType() == QMetaType::fromType<QDBusArgument>())
    listed = qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
  QStringList paths;
  for (const auto& path : listed)
    if (path.path() != QStringLiteral("/")) paths << path.path();
  return paths;
}

QVariantMap map(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QVariantMap>()) return value.toMap();
  if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
  const auto argument = value.value<QDBusArgument>();
  // An argument holding something else, such as an array, gives an empty map instead of being
  // demarshalled as one.
  if (argument.currentType() != QDBusArgument::MapType) return {};
  return qdbus_cast<QVariantMap>(argument);
}

}  // namespace DBusProperties
