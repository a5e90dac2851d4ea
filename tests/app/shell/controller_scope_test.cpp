/*
 * Pins down how a scope creates, owns and finds controllers, and how widgets hear of their
 * changes. A controller comes in through a lazy factory or as a reference whose owner keeps it;
 * find() asks one scope, while read() starts from a widget and looks for the scope around it.
 * Callbacks given to watch() and select() are tied to a widget and follow the controller's changed
 * signal.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/controller_scope.h"

namespace {

struct Counter : QObject {
  Q_OBJECT

 public:
  int value = 0;
  int parity() const { return value % 2; }
  void bump() {
    ++value;
    emit changed();
  }

 signals:
  void changed();
};

struct Other : QObject {
  Q_OBJECT
};

}  // namespace

TEST(ControllerScopeTest, LazyControllersAreMadeOnceOnFirstLookupAndOwnedByTheScope) {
  int made = 0;
  // QPointer becomes null when its object is deleted, so it tells after the block whether the
  // scope deleted its controller.
  QPointer<Counter> counter;
  {
    ControllerScope scope;
    scope.provideLazy<Counter>([&] {
      ++made;
      return new Counter;
    });
    EXPECT_EQ(made, 0);
    counter = scope.find<Counter>();
    EXPECT_EQ(scope.find<Counter>(), counter.data());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(scope.find<Other>(), nullptr);
  }
  EXPECT_TRUE(counter.isNull());
}

TEST(ControllerScopeTest, AHandedInControllerStaysWithItsOwner) {
  Counter owned;
  {
    ControllerScope scope;
    scope.provideValue(owned);
    EXPECT_EQ(scope.find<Counter>(), &owned);
  }
  owned.bump();  // still alive
  EXPECT_EQ(owned.value, 1);
}

TEST(ControllerScopeTest, ElementsFindTheNearestScopeAndOutsidersTheLastAttached) {
  ControllerScope outer, inner;
  Counter a, b;
  outer.provideValue(a);
  inner.provideValue(b);
  // Declared from parent to child: destruction runs backwards, so each child leaves its parent
  // before the parent would delete it.
  QWidget root, child(&root), innerRoot(&child), leaf(&innerRoot), stranger;
  outer.attach(&root);
  inner.attach(&innerRoot);
  EXPECT_EQ(&read<Counter>(&child), &a);
  EXPECT_EQ(&read<Counter>(&leaf), &b);
  EXPECT_EQ(&read<Counter>(&stranger), &b);
}

TEST(ControllerScopeTest, WatchRebuildsOnEveryChangeAndSelectOnlyWhenThePickedValueChanges) {
  ControllerScope scope;
  Counter counter;
  scope.provideValue(counter);
  QWidget root;
  scope.attach(&root);
  int watched = 0, selected = 0;
  watch<Counter>(&root, [&] { ++watched; });
  EXPECT_EQ(select<Counter>(
                &root, [](const Counter& c) { return c.value >= 2; }, [&] { ++selected; }),
            false);
  for (int i = 0; i < 4; ++i) counter.bump();
  EXPECT_EQ(watched, 4);
  EXPECT_EQ(selected, 1);  // false → true at the second bump only
}

TEST(ControllerScopeTest, AWatchEndsWithItsElement) {
  ControllerScope scope;
  Counter counter;
  scope.provideValue(counter);
  auto* element = new QWidget;
  scope.attach(element);
  int watched = 0;
  watch<Counter>(element, [&] { ++watched; });
  delete element;
  // The counter outlives the element, so a callback left connected would run here.
  counter.bump();
  EXPECT_EQ(watched, 0);
}

#include "controller_scope_test.moc"
