#pragma once

#include <set>

#include <QDBusConnection>
#include <QObject>

#include "host/meter/plan_notifier.h"

// The freedesktop notification service (org.freedesktop.Notifications): each warning is one Notify
// call with a "default" action; the service's ActionInvoked for one of ours opens Data Usage.
class DesktopNotifier : public QObject, public PlanNotifier {
  Q_OBJECT

 public:
  DesktopNotifier(QDBusConnection bus, Hooks hooks);
  void notify(const QString& summary, const QString& body) override;

 private slots:
  void _actionInvoked(uint id, const QString& action);

 private:
  void _fallBack(const QString& summary, const QString& body, const QString& why);

  QDBusConnection bus;
  Hooks hooks;
  std::set<uint> shown;  // the ids the service gave our notifications
};
