#include "app/core/theme/desktop_color_scheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

DesktopColorScheme::DesktopColorScheme(QObject* parent) : QObject(parent) {
  // Qt announces a new application palette to the application object (and to windows, which an
  // embedded root is not).
  if (qGuiApp) qGuiApp->installEventFilter(this);
}

Brightness DesktopColorScheme::brightness() const {
  if (const auto stated = preference()) return *stated;
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange && !preference()) emit changed();
  return QObject::eventFilter(watched, event);
}
