/*
 * Gives self-painted widgets a static-text accessible interface. A widget is marked with a dynamic
 * property, a factory reads that mark when Qt asks for an interface, and the text itself is kept
 * as the widget's accessible name.
 */
#include "app/elements/painted_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

// 1: a text whose inner widgets are heard; 2: a text that speaks for its inner widgets.
constexpr const char* kKindProperty = "tavelinPaintedText";

class PaintedTextAccessible : public QAccessibleWidget {
 public:
  PaintedTextAccessible(QWidget* widget, bool leaf) : QAccessibleWidget(widget, QAccessible::StaticText), leaf(leaf) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name || kind == QAccessible::Value) return widget()->accessibleName();
    return QAccessibleWidget::text(kind);
  }
  // A leaf reports no children in all three child queries, so that they agree with each other.
  int childCount() const override { return leaf ? 0 : QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override { return leaf ? nullptr : QAccessibleWidget::child(index); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return leaf ? -1 : QAccessibleWidget::indexOfChild(child);
  }

 private:
  bool leaf;
};

QAccessibleInterface* paintedTextAccessible(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  // A widget without the property reads as 0, and the null returned for it lets Qt go on to its
  // other factories.
  const int kind = object->property(kKindProperty).toInt();
  return kind == 0 ? nullptr : new PaintedTextAccessible(static_cast<QWidget*>(object), kind == 2);
}

}  // namespace

void PaintedText::expose(QWidget* widget, Children children) {
  // The static initialiser installs the factory once, at the first call.
  static const bool installed = (QAccessible::installFactory(paintedTextAccessible), true);
  Q_UNUSED(installed);
  // Qt keeps the interface it first creates for a widget, so the mark has to be set before one is
  // asked for.
  widget->setProperty(kKindProperty, children == Children::hidden ? 2 : 1);
}

void PaintedText::setText(QWidget* widget, const QString& text) {
  if (widget->accessibleName() == text) return;
  widget->setAccessibleName(text);
  // Qt 6.4 sets the name without telling assistive technologies.
  if (QAccessible::isActive()) {
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}
