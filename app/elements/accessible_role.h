#pragma once

#include <QAccessible>

class QWidget;

// Gives a hand-drawn element the role a screen reader should announce (a button, a link, a busy
// indicator) instead of a plain client area. Its name and description stay its accessible name and
// description.
void setAccessibleRole(QWidget* element, QAccessible::Role role);
