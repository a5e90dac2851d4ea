#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

// Small blocking helpers for reading other services' D-Bus properties. Each call waits at most a few
// seconds; every failure gives an empty result.
namespace DBusProperties {

QVariantMap all(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface);
QVariant one(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
             const QString& name);

// Whether some program owns `service` on the bus now.
bool hasOwner(const QDBusConnection& bus, const QString& service);

// Values as they arrive inside a variant: an object path ("o"), a list of them ("ao"), a map ("a{sv}").
// An object path of "/" means none and gives empty text.
QString objectPath(const QVariant& value);
QStringList objectPaths(const QVariant& value);
QVariantMap map(const QVariant& value);

}  // namespace DBusProperties
