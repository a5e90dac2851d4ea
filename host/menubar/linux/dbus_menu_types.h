#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// The structures of com.canonical.dbusmenu as they travel over D-Bus.

// One item and, as far as asked for, the items below it: "(ia{sv}av)", each child a variant holding
// the same structure.
struct DBusMenuLayoutItem {
  int id = 0;
  QVariantMap properties;
  QList<DBusMenuLayoutItem> children;
};
Q_DECLARE_METATYPE(DBusMenuLayoutItem)

// An item's properties: "(ia{sv})".
struct DBusMenuItemProperties {
  int id = 0;
  QVariantMap properties;
};
Q_DECLARE_METATYPE(DBusMenuItemProperties)

// One event of an EventGroup call: "(isvu)".
struct DBusMenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};
Q_DECLARE_METATYPE(DBusMenuEvent)

// A shortcut: "aas", one list of key names per chord, e.g. [["Control", "r"]].
using DBusMenuShortcut = QList<QStringList>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// Makes the types above known to Qt D-Bus; safe to call more than once.
void registerDBusMenuTypes();
