#include "app/elements/accessible_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char* kRoleProperty = "tavelinAccessibleRole";

QAccessibleInterface* withRole(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QVariant role = object->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* element, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(&withRole);
    return true;
  }();
  Q_UNUSED(installed);
  element->setProperty(kRoleProperty, int(role));
}
