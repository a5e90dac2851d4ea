/*
 * Keeps a flag in step with whether an element's window is visible and not minimised, by filtering
 * events and asking the window again after those that matter.
 */
#include "app/shell/window_shown.h"

#include <QEvent>

WindowShownFlag::WindowShownFlag(QWidget* element) : ObservableFlag(false, element), element(element) {
  element->installEventFilter(this);
  _follow();
}

void WindowShownFlag::_follow() {
  QWidget* now = element->window();
  if (now != window) {
    if (window) window->removeEventFilter(this);
    window = now;
    window->installEventFilter(this);
  }
  setValue(window->isVisible() && !window->isMinimized());
}

bool WindowShownFlag::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      // The QPointer is null once the element is destroyed, and there is then no window to ask.
      if (element) _follow();
      break;
    default:
      break;
  }
  return ObservableFlag::eventFilter(watched, event);
}
