/*
 * Answers D-Bus calls to the object paths under one root from properties and methods that a test
 * fills in. Incoming messages reach handleMessage(), and _answer() looks them up: calls on the
 * standard properties interface read the stored values, others run a stored method. The object
 * lives on its own thread, so `lock` guards both maps against the test's thread.
 */
#include "tests/support/linux/fake_dbus_service.h"

#include <QDBusVariant>

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

FakeDBusService::FakeDBusService(QDBusConnection bus, const QString& service, const QString& root)
    : bus(bus), service(service), root(root) {
  this->bus.registerVirtualObject(root, this, QDBusConnection::SubPath);
  thread.start();
  moveToThread(&thread);
  // Comes last, so that a client that sees the name finds the object already registered.
  this->bus.registerService(service);
}

FakeDBusService::~FakeDBusService() {
  bus.unregisterService(service);
  bus.unregisterObject(root, QDBusConnection::UnregisterTree);
  thread.quit();
  // The thread must have ended before its QThread member is destroyed.
  thread.wait();
}

void FakeDBusService::setProperty(const QString& path, const QString& interface, const QString& name,
                                  const QVariant& value) {
  std::lock_guard guard(lock);
  properties[path][interface][name] = value;
}

void FakeDBusService::changeProperty(const QString& path, const QString& interface, const QString& name,
                                     const QVariant& value) {
  // Stored before the signal goes out, so a client that reads the property on receiving it gets
  // the new value.
  setProperty(path, interface, name, value);
  emitSignal(path, propertiesInterface, QStringLiteral("PropertiesChanged"),
             {interface, QVariantMap{{name, value}}, QStringList()});
}

void FakeDBusService::setMethod(const QString& interface, const QString& member, Method method) {
  std::lock_guard guard(lock);
  methods[interface + '.' + member] = std::move(method);
}

void FakeDBusService::emitSignal(const QString& path, const QString& interface, const QString& name,
                                 const QVariantList& arguments) {
  auto signal = QDBusMessage::createSignal(path, interface, name);
  signal.setArguments(arguments);
  bus.send(signal);
}

bool FakeDBusService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  connection.send(_answer(message));
  // Tells Qt that the message is handled, so it sends no error reply of its own.
  return true;
}

QDBusMessage FakeDBusService::_answer(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  std::lock_guard guard(lock);
  if (message.interface() == propertiesInterface && !arguments.isEmpty()) {
    // An unknown path gets an empty entry here and so ends in the UnknownInterface reply.
    const auto& object = properties[message.path()];
    const auto interface = object.find(arguments[0].toString());
    if (interface == object.end()) return message.createErrorReply(QDBusError::UnknownInterface, "no such interface");
    if (message.member() == QStringLiteral("GetAll")) return message.createReply(QVariant(interface->second));
    // Get must reply with a D-Bus variant, hence the QDBusVariant wrapper. Other members, Set
    // included, fall through to the error.
    if (message.member() == QStringLiteral("Get") && arguments.size() == 2 &&
        interface->second.contains(arguments[1].toString()))
      return message.createReply(QVariant::fromValue(QDBusVariant(interface->second.value(arguments[1].toString()))));
    return message.createErrorReply(QDBusError::UnknownProperty, "no such property");
  }
  const auto method = methods.find(message.interface() + '.' + message.member());
  if (method == methods.end()) return message.createErrorReply(QDBusError::UnknownMethod, "no such method");
  const auto answer = method->second(message);
  // A non-empty error text wins over any arguments.
  if (!answer.error.isEmpty()) return message.createErrorReply(QDBusError::Failed, answer.error);
  return message.createReply(answer.arguments);
}
