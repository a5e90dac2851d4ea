#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

// Follows the desktop's org.kde.StatusNotifierWatcher on the session bus: whether one runs, and
// whether it has a host that draws items. Main thread only.
class StatusNotifierWatch : public QObject {
  Q_OBJECT

 public:
  // The watcher's well-known name (also its interface's) and object path.
  static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
  static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

  explicit StatusNotifierWatch(QDBusConnection bus, QObject* parent = nullptr);

  // The bus has answered whether a watcher runs; until then neither is known, and `changed` comes
  // with the answer.
  bool isKnown() const { return known; }
  bool hasWatcher() const;
  // The watcher says that a host is registered (IsStatusNotifierHostRegistered), so items show.
  bool hasHost() const;

 signals:
  // A watcher took the name: at start-up of the desktop's panel, or when it restarted. Items must
  // register with it again.
  void watcherAppeared();
  // `isKnown`, `hasWatcher` or `hasHost` changed.
  void changed();

 private slots:
  void _hostRegistered(const QDBusMessage& message);
  void _hostUnregistered(const QDBusMessage& message);

 private:
  void _askOwner();
  void _ownerChanged(const QString& newOwner);
  void _readHost();
  void _setHost(bool value);

  QDBusConnection bus;
  QDBusServiceWatcher serviceWatcher;
  QString owner;  // the watcher's unique name, empty while none runs
  bool host = false;
  bool known = false;
};
