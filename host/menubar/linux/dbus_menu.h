#pragma once

#include <memory>

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QMenu;
struct DBusMenuLayoutItem;

// Exports a QMenu over com.canonical.dbusmenu at `path` on `bus`, so that a panel host draws it:
// the same items and texts, enabled and visible states, check and radio toggles with their state,
// submenus, and shortcut hints. The host's AboutToShow runs the menu's aboutToShow (which must not
// block), and its "clicked" events trigger the actions. Changes to the menu's actions are announced
// as a new layout revision. Main thread only; the menu must outlive the export.
class DBusMenu : public QObject {
  Q_OBJECT

 public:
  DBusMenu(QDBusConnection bus, const QString& path, QMenu& menu, QObject* parent = nullptr);
  ~DBusMenu() override;

  QString path() const { return objectPath; }

 private:
  class Object;  // the D-Bus face: reads the host's calls and answers them from the methods below

  bool eventFilter(QObject* watched, QEvent* event) override;

  // Ids: 0 is the root menu; every action gets the next free id the first time it is seen.
  int _track(QAction* action);
  void _watch(QMenu* menu);
  bool _exists(int id) const;
  QMenu* _menuOf(int id) const;

  DBusMenuLayoutItem _layout(int id, int depth, const QStringList& names);
  QVariantMap _properties(int id, const QStringList& names) const;
  bool _aboutToShow(int id);
  void _event(int id, const QString& eventId);

  void _changed();
  void _announce();

  QDBusConnection bus;
  QString objectPath;
  QMenu& menu;
  std::unique_ptr<Object> object;
  QHash<QAction*, int> ids;
  QHash<int, QPointer<QAction>> actions;
  QList<QPointer<QMenu>> watched;
  int nextId = 1;
  uint revision = 1;
  // The current revision has not been read or announced yet, so further changes join it.
  bool revisionOpen = false;
  bool announceQueued = false;
};
