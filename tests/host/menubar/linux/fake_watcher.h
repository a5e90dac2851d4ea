#pragma once

#include <mutex>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

#include "tests/support/linux/fake_dbus_service.h"

// The desktop's watcher: its host property, and the items that asked to be registered.
class FakeWatcher {
 public:
  static inline const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
  static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

  FakeWatcher(QDBusConnection bus, bool hostRegistered, const QString& refusal = {})
      : service(bus, watcherName, watcherPath) {
    service.setProperty(watcherPath, watcherName, "IsStatusNotifierHostRegistered", hostRegistered);
    service.setMethod(watcherName, "RegisterStatusNotifierItem", [this, refusal](const QDBusMessage& call) {
      std::lock_guard guard(lock);
      items << call.arguments().value(0).toString();
      return FakeDBusService::Answer{{}, refusal};
    });
  }

  QStringList registered() const {
    std::lock_guard guard(lock);
    return items;
  }
  // A host comes, as every watcher tells it.
  void hostCame() {
    service.setProperty(watcherPath, watcherName, "IsStatusNotifierHostRegistered", true);
    service.emitSignal(watcherPath, watcherName, "StatusNotifierHostRegistered", {});
  }
  // A host goes, as KDE's watcher tells it; others may remain.
  void hostWent(bool othersRemain) {
    service.setProperty(watcherPath, watcherName, "IsStatusNotifierHostRegistered", othersRemain);
    service.emitSignal(watcherPath, watcherName, "StatusNotifierHostUnregistered", {});
  }

 private:
  mutable std::mutex lock;
  QStringList items;
  FakeDBusService service;  // last: its thread stops before the list goes
};
