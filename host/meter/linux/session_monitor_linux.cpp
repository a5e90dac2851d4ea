/*
 * Reports when the displays sleep and when the session becomes inactive, from the signals of two
 * D-Bus services. start stores the handlers and then sets up the screen saver and logind
 * independently, so one can be missing without stopping the other. Each half subscribes first and
 * asks for the current state afterwards, so that a change between the two steps is not lost.
 * Signals and first answers alike end in _displaysAsleep or _sessionInactive, which call the
 * handler only when the value differs from the last one.
 */
#include "host/meter/linux/session_monitor_linux.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QTimer>

#include "host/meter/linux/dbus_properties.h"

namespace {

// A screen saver service on the session bus: its name, which is also its interface, and its object.
struct ScreenSaver {
  QString service;
  QString path;
};

// GNOME's own first: GNOME Shell announces ActiveChanged only there, while its freedesktop name
// answers calls without ever announcing a change.
const ScreenSaver screenSavers[] = {
    {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")},
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
};
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString logindSession = QStringLiteral("org.freedesktop.login1.Session");
// Calls block the calling thread for up to 3 seconds each, and start can make several in a row.
constexpr int timeoutMs = 3000;

QDBusMessage callManager(const QDBusConnection& bus, const QString& method, pid_t pid) {
  auto call = QDBusMessage::createMethodCall(logindService, logindPath, logindManager, method);
  // logind expects an unsigned 32-bit number here. pid_t is signed, and without the cast the
  // argument would go out with a different D-Bus type.
  call << static_cast<uint>(pid);
  return bus.call(call, QDBus::Block, timeoutMs);
}

QString firstObjectPath(const QDBusMessage& reply) {
  // An error reply, such as the one for a process outside any session, becomes an empty string,
  // which the callers read as "none".
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return DBusProperties::objectPath(reply.arguments().constFirst());
}

// The user's Display property: the session id and path of their graphical session, "(so)".
QString displaySessionPath(const QVariant& display) {
  // Qt delivers a structure it has no registered type for as an undecoded QDBusArgument. Anything
  // else, including the invalid value of a failed read, means there is no path.
  if (display.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
  const auto argument = display.value<QDBusArgument>();
  QString id;
  QDBusObjectPath path;
  argument.beginStructure();
  // The fields must be read in the order of the signature, so the id is taken out first although
  // only the path is used.
  argument >> id >> path;
  argument.endStructure();
  return DBusProperties::objectPath(QVariant::fromValue(path));
}

}  // namespace

DBusSessionMonitor::DBusSessionMonitor(QDBusConnection sessionBus, QDBusConnection systemBus,
                                       std::function<void(const QString&)> log, pid_t pid)
    : sessionBus(sessionBus), systemBus(systemBus), log(std::move(log)), pid(pid) {}

void DBusSessionMonitor::start(Handlers handlers) {
  this->handlers = std::move(handlers);
  _followScreenSaver();
  _followLogind();
}

void DBusSessionMonitor::_followScreenSaver() {
  if (!sessionBus.isConnected()) return log(QStringLiteral("Display sleep not followed: no session bus"));
  // The search stops at the first service that has an owner, so the order of the array is the
  // order of preference.
  const auto found = std::find_if(std::begin(screenSavers), std::end(screenSavers), [this](const ScreenSaver& saver) {
    return DBusProperties::hasOwner(sessionBus, saver.service);
  });
  if (found == std::end(screenSavers))
    return log(QStringLiteral("Display sleep not followed: no screen saver on the session bus"));
  const ScreenSaver& saver = *found;
  log(QStringLiteral("Display sleep followed through ") + saver.service);
  screenSaverRelay = std::make_unique<DBusSignalRelay>([this](const QDBusMessage& message) {
    if (!message.arguments().isEmpty()) _displaysAsleep(message.arguments().constFirst().toBool());
  });
  sessionBus.connect(saver.service, saver.path, saver.service, QStringLiteral("ActiveChanged"), screenSaverRelay.get(),
                     SLOT(relay(QDBusMessage)));
  // The screen saver may already be on; reported after start returns, like any change.
  const auto reply = sessionBus.call(
      QDBusMessage::createMethodCall(saver.service, saver.path, saver.service, "GetActive"), QDBus::Block, timeoutMs);
  // Only "on" needs reporting, since `asleep` starts as false. The timer is tied to the relay,
  // which the monitor owns, so it cannot fire after the monitor is gone.
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
      reply.arguments().constFirst().toBool())
    QTimer::singleShot(0, screenSaverRelay.get(), [this] { _displaysAsleep(true); });
}

void DBusSessionMonitor::_followLogind() {
  if (!systemBus.isConnected()) return log(QStringLiteral("Session switches not followed: no system bus"));
  if (!DBusProperties::hasOwner(systemBus, logindService))
    return log(QStringLiteral("Session switches not followed: logind is not running"));
  // Set before subscribing, because _sessionPropertiesChanged uses this path to read the property
  // again.
  sessionPath = _ownSession();
  if (sessionPath.isEmpty())
    return log(QStringLiteral("Session switches not followed: this program has no logind session"));
  sessionRelay =
      std::make_unique<DBusSignalRelay>([this](const QDBusMessage& message) { _sessionPropertiesChanged(message); });
  systemBus.connect(logindService, sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), sessionRelay.get(), SLOT(relay(QDBusMessage)));
  const auto active = DBusProperties::one(systemBus, logindService, sessionPath, logindSession, "Active");
  // An invalid value means the read failed, which is not taken for an inactive session.
  if (active.isValid() && !active.toBool())
    QTimer::singleShot(0, sessionRelay.get(), [this] { _sessionInactive(true); });
}

QString DBusSessionMonitor::_ownSession() {
  if (auto path = firstObjectPath(callManager(systemBus, QStringLiteral("GetSessionByPID"), pid)); !path.isEmpty())
    return path;
  // Desktops start programs in their own scopes, outside the login session: follow the user's
  // graphical session instead.
  const auto user = firstObjectPath(callManager(systemBus, QStringLiteral("GetUserByPID"), pid));
  if (user.isEmpty()) return {};
  return displaySessionPath(
      DBusProperties::one(systemBus, logindService, user, QStringLiteral("org.freedesktop.login1.User"), "Display"));
}

void DBusSessionMonitor::_sessionPropertiesChanged(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  // The signal carries an interface name, a map of changed values and a list of invalidated names.
  // Changes to other interfaces of the same object are ignored.
  if (arguments.size() < 3 || arguments[0].toString() != logindSession) return;
  const auto changed = DBusProperties::map(arguments[1]);
  if (changed.contains(QStringLiteral("Active"))) {
    _sessionInactive(!changed.value(QStringLiteral("Active")).toBool());
  } else if (arguments[2].toStringList().contains(QStringLiteral("Active"))) {
    // An invalidated property is announced by name only, so its value has to be fetched. If that
    // fails, the last known state stays.
    const auto active = DBusProperties::one(systemBus, logindService, sessionPath, logindSession, "Active");
    if (active.isValid()) _sessionInactive(!active.toBool());
  }
}

void DBusSessionMonitor::_displaysAsleep(bool value) {
  // A signal and the first GetActive answer can both report the same state; only the first of them
  // reaches the handler.
  if (value == asleep) return;
  asleep = value;
  if (handlers.displaysAsleep) handlers.displaysAsleep(asleep);
}

void DBusSessionMonitor::_sessionInactive(bool value) {
  // The value is the opposite of logind's Active: switching away gives Active false, so true
  // arrives here and the handler runs once, however often it is repeated.
  if (value == inactive) return;
  inactive = value;
  if (handlers.sessionInactive) handlers.sessionInactive(inactive);
}

// Passing getpid() makes the monitor look up the session of this very process.
std::unique_ptr<SessionMonitor> makeSessionMonitor(std::function<void(const QString&)> log) {
  return std::make_unique<DBusSessionMonitor>(QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
                                              std::move(log), getpid());
}
