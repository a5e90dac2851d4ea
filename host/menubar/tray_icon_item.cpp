#include "host/menubar/tray_icon_item.h"

#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include "host/menubar/menu_bar_renderer.h"

namespace {

// The object name Qt gives the window it embeds in an XEmbed tray.
constexpr const char* trayWidgetName = "QSystemTrayIconSys";

double screenPixelRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1;
}

}  // namespace

TrayIconItem::TrayIconItem(QMenu& menu) : menu(menu), icon(std::make_unique<QSystemTrayIcon>()) {
  icon->setToolTip(QStringLiteral("Tavelin"));
  icon->setContextMenu(&menu);
  // A click opens the menu too, as a status item's does; the context click is the tray's own.
  connect(icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) this->menu.popup(QCursor::pos());
  });
  connect(icon.get(), &QSystemTrayIcon::messageClicked, this, &StatusItem::messageClicked);
  qApp->installEventFilter(this);
}

TrayIconItem::~TrayIconItem() {
  if (qApp) qApp->removeEventFilter(this);
}

void TrayIconItem::show(const PanelView& view) {
  if (shown == view) return;
  const bool redraw = !shown || shown->look != view.look;
  const bool retint = redraw || shown->ink != view.ink;
  shown = view;
  if (redraw) drawn = MenuBarRenderer::image(view.look);
  if (retint) _setIcon();
  _dressWidget();
  if (!icon->isVisible()) icon->show();
}

void TrayIconItem::_setIcon() {
  const QImage tinted =
      MenuBarRenderer::isTemplate(shown->look.style) ? MenuBarRenderer::tinted(drawn, shown->ink) : drawn;
  QPixmap pixmap = QPixmap::fromImage(tinted);
  pixmap.setDevicePixelRatio(screenPixelRatio());
  icon->setIcon(QIcon(pixmap));
}

bool TrayIconItem::isVisible() const {
  if (!icon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
  const QWidget* widget = _widget();
  return widget && widget->isVisible();
}

int TrayIconItem::height() const { return icon->geometry().height(); }

bool TrayIconItem::showMessage(const QString& title, const QString& text) {
  if (!isVisible()) return false;
  icon->showMessage(title, text);
  return true;
}

// QSystemTrayIcon has no accessible name of its own and no width: the embedded widget is ours, so a
// screen reader reads its name, and the tray honours its width (by default it gives each icon a
// square and shrinks the image into it).
void TrayIconItem::_dressWidget() {
  QWidget* widget = _widget();
  if (!widget || !shown) return;
  widget->setAccessibleName(shown->spoken);
  widget->setFixedWidth(static_cast<int>(std::ceil(shown->look.width * shown->look.scale / screenPixelRatio())));
}

QWidget* TrayIconItem::_widget() const {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String(trayWidgetName)) return widget;
  return nullptr;
}

// The tray's widget may come later than the item (when the tray starts after us), and the tray sets
// its height only once it has embedded it; the image's scale follows the height.
bool TrayIconItem::eventFilter(QObject* watched, QEvent* event) {
  const bool ours = watched->isWidgetType() && watched->objectName() == QLatin1String(trayWidgetName);
  if (ours && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    if (event->type() == QEvent::Show) _dressWidget();
    emit visibilityChanged();
  } else if (ours && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().height() != resize->oldSize().height()) emit heightChanged();
  }
  return QObject::eventFilter(watched, event);
}
