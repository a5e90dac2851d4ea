#pragma once

#include <functional>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// A stand-in for the desktop's org.kde.StatusNotifierWatcher on a private bus: it takes the watcher's
// name, keeps the items that register and says that a host is registered, so that items show.
class PanelWatcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  explicit PanelWatcher(QDBusConnection bus);
  ~PanelWatcher() override;

  // Takes the name and exports the watcher; false when either fails.
  bool start();

  QStringList registeredItems() const { return items; }
  bool isHostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

  // Called when an item at `service` and `path` registers.
  std::function<void(const QString& service, const QString& path)> onItem;

 public slots:
  void RegisterStatusNotifierItem(const QString& serviceOrPath);
  void RegisterStatusNotifierHost(const QString& service);

 signals:
  void StatusNotifierItemRegistered(const QString& item);
  void StatusNotifierItemUnregistered(const QString& item);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

 private:
  QDBusConnection bus;
  QStringList items;
};

// A stand-in for a panel that draws items: like a real host (Plasma's) it reads all of an item's
// properties with GetAll when the item registers and again after its change signals, once for the
// signals that come within 10 ms of each other, and keeps count.
class PanelHost : public QObject {
  Q_OBJECT

 public:
  struct Counts {
    QMap<QString, int> signalsByName;  // the change signals received
    int reads = 0;                     // GetAll answers received
    int failedReads = 0;
    // Reads whose value differed from the one before.
    int labelChanges = 0;
    int toolTipChanges = 0;
    int iconChanges = 0;
    QString lastLabel;
    QString lastToolTip;
  };

  explicit PanelHost(QDBusConnection bus);

  // Follows the item at `service` and `path` from now on.
  void follow(const QString& service, const QString& path);
  const Counts& counts() const { return tally; }
  bool hasItem() const { return !itemService.isEmpty(); }

 private slots:
  void _changed(const QDBusMessage& signal);

 private:
  void _read();
  void _take(const QVariantMap& properties);

  QDBusConnection bus;
  QTimer refresh;
  QString itemService;
  QString itemPath;
  QByteArray lastIcon;
  Counts tally;
};
