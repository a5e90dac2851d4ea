#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include <QObject>
#include <QPointer>
#include <QWidget>

// The App's controllers, reachable from every screen element by their type. A controller is either
// handed in (and stays owned by whoever made it), made at once, or made on its first lookup; the scope
// owns the ones it makes, and all of them live as long as the scope.
//
// An element finds the scope of its nearest ancestor that carries one (see `attach`); an element
// outside every such subtree (a dialog laid over the whole window) finds the scope attached last.
class ControllerScope : public QObject {
  Q_OBJECT

 public:
  explicit ControllerScope(QObject* parent = nullptr) : QObject(parent) {}

  // Makes `make()` the controller of type T on its first lookup.
  template <typename T>
  void provideLazy(std::function<T*()> make) {
    entries[typeid(T)] = Entry{[make] { return static_cast<QObject*>(make()); }, nullptr};
  }
  // Takes `made` over now.
  template <typename T>
  void provideNow(T* made) {
    made->setParent(this);
    entries[typeid(T)] = Entry{{}, made};
  }
  // Makes `existing`, owned elsewhere, the controller of type T.
  template <typename T>
  void provideValue(T& existing) {
    entries[typeid(T)] = Entry{{}, &existing};
  }

  // The controller of type T, made now when it is lazy; null when the scope has none.
  template <typename T>
  T* find() {
    return static_cast<T*>(_find(typeid(T)));
  }

  // Makes this scope the one that `root` and every element below it find.
  void attach(QWidget* root);
  static ControllerScope* of(const QWidget* element);

 private:
  struct Entry {
    std::function<QObject*()> make;
    QObject* instance = nullptr;
  };
  QObject* _find(std::type_index type);

  std::unordered_map<std::type_index, Entry> entries;
  static inline QPointer<ControllerScope> lastAttached;
};

// Reads the controller of type T once, for an action. The element must lie in a scope that has one.
template <typename T>
T& read(const QWidget* element) {
  T* controller = ControllerScope::of(element)->template find<T>();
  Q_ASSERT(controller);
  return *controller;
}

// Calls `rebuild` whenever the controller of type T announces a change, for as long as `element` lives.
template <typename T, typename Rebuild>
T& watch(QWidget* element, Rebuild rebuild) {
  T& controller = read<T>(element);
  QObject::connect(&controller, &T::changed, element, rebuild);
  return controller;
}

// Calls `rebuild` only when the value that `pick` derives from the controller of type T differs from
// the value it derived at the previous change.
template <typename T, typename Pick, typename Rebuild>
auto select(QWidget* element, Pick pick, Rebuild rebuild) {
  T& controller = read<T>(element);
  auto last = std::make_shared<std::decay_t<decltype(pick(controller))>>(pick(controller));
  QObject::connect(&controller, &T::changed, element, [&controller, pick, rebuild, last] {
    auto now = pick(controller);
    if (now == *last) return;
    *last = std::move(now);
    rebuild();
  });
  return *last;
}
