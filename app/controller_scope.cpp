/*
 * Ties a scope to a widget through a dynamic property, finds it again by climbing the parents, and
 * makes lazy controllers on demand.
 */
#include "app/controller_scope.h"

namespace {

constexpr const char* kScopeProperty = "tavelinControllerScope";

}  // namespace

void ControllerScope::attach(QWidget* root) {
  root->setProperty(kScopeProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  lastAttached = this;
}

ControllerScope* ControllerScope::of(const QWidget* element) {
  for (const QWidget* at = element; at; at = at->parentWidget()) {
    const QVariant scope = at->property(kScopeProperty);
    if (scope.isValid()) return qobject_cast<ControllerScope*>(scope.value<QObject*>());
  }
  return lastAttached;
}

QObject* ControllerScope::_find(std::type_index type) {
  auto entry = entries.find(type);
  if (entry == entries.end()) return nullptr;
  // Controllers handed in already have an instance and skip this branch, so their parent stays
  // unchanged; a lazy one is made once and kept.
  if (!entry->second.instance) {
    QObject* made = entry->second.make();
    made->setParent(this);
    entry->second.instance = made;
  }
  return entry->second.instance;
}
