#pragma once

#include <functional>
#include <map>
#include <mutex>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QVariantMap>

// A stand-in for another program's D-Bus service: objects with properties (answering Get and GetAll)
// and methods given as functions, served from a thread of its own so that blocking calls from the
// test's threads are answered.
class FakeDBusService : public QDBusVirtualObject {
 public:
  // A method's answer: its reply arguments, or an error when `error` is set.
  struct Answer {
    QVariantList arguments;
    QString error;
  };
  using Method = std::function<Answer(const QDBusMessage& call)>;

  // Registers `service` and every object path below `root` on `bus`.
  FakeDBusService(QDBusConnection bus, const QString& service, const QString& root);
  ~FakeDBusService() override;

  void setProperty(const QString& path, const QString& interface, const QString& name, const QVariant& value);
  // Sets the property and announces it with PropertiesChanged.
  void changeProperty(const QString& path, const QString& interface, const QString& name, const QVariant& value);
  void setMethod(const QString& interface, const QString& member, Method method);
  void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments);

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QDBusMessage _answer(const QDBusMessage& message);

  QDBusConnection bus;
  QString service;
  QString root;
  QThread thread;
  mutable std::mutex lock;
  std::map<QString, std::map<QString, QVariantMap>> properties;  // path → interface → name → value
  std::map<QString, Method> methods;                             // "interface.member"
};
