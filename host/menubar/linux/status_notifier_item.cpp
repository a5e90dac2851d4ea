/*
 * Exports an item object on the bus, claims a service name for it, registers that name with the
 * watcher and then tells hosts about changes. Registration needs both a settled name and a running
 * watcher, and whichever comes last starts it. A new view is stored in the item, and the adaptor
 * reads it from there whenever a host asks, so most change signals only tell hosts to look again.
 * Calls from hosts take the opposite way: they arrive at the adaptor and leave as the item's own
 * signals.
 */
#include "host/menubar/linux/status_notifier_item.h"

#include <utility>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "host/menubar/linux/status_notifier_watch.h"
#include "host/menubar/panel_icon.h"

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
constexpr uint doNotQueue = 4;    // RequestName's DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr uint primaryOwner = 1;  // its DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
// Hosts re-read the item's properties on every change signal; more often than this only costs them.
constexpr int minimumGapMs = 1000;

// The counter keeps names apart within one process, as an item may be made again when a watcher
// returns. Process 4242 gets org.kde.StatusNotifierItem-4242-1 first, then the same with -2.
QString nextServiceName() {
  static int made = 0;
  return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
}

// Draws the view once for each panel size, so that a host can take the size that suits it. Whether
// the palette follows the panel is asked once and kept for the life of the process. The look and
// the ink are copies, so fitting them leaves the view as it was given.
SniPixmaps drawIcon(const PanelView& view) {
  static const bool followsPanel = PanelIcon::paletteFollowsPanel();
  MenuBarLook look = view.look;
  QRgb ink = view.ink;
  PanelIcon::fitToPanel(look, ink, followsPanel);
  SniPixmaps pixmaps;
  for (const int size : PanelIcon::sizes) pixmaps << sniPixmap(PanelIcon::image(look, ink, size));
  return pixmaps;
}

// The name is the first argument of both calls made through here; RequestName appends its flags
// after it.
QDBusMessage busCall(const QString& method, const QString& name) {
  return QDBusMessage::createMethodCall(busService, busPath, busService, method) << name;
}

}  // namespace

// The org.kde.StatusNotifierItem interface of the item's object: what hosts read and call.
class StatusNotifierAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconThemePath READ none)
  Q_PROPERTY(QString IconName READ none)
  Q_PROPERTY(SniPixmaps IconPixmap READ iconPixmap)
  Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription)
  Q_PROPERTY(QString OverlayIconName READ none)
  Q_PROPERTY(SniPixmaps OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ none)
  Q_PROPERTY(SniPixmaps AttentionIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ none)
  Q_PROPERTY(SniToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menu)
  Q_PROPERTY(QString XAyatanaLabel READ label)
  Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
  Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

 public:
  // As a child of the item the adaptor is found by ExportAdaptors and is deleted together with the
  // item, so its reference stays valid.
  explicit StatusNotifierAdaptor(StatusNotifierItem& item) : QDBusAbstractAdaptor(&item), item(item) {}

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return QStringLiteral("tavelin"); }
  QString title() const { return QStringLiteral("Tavelin"); }
  QString status() const { return QStringLiteral("Active"); }
  int windowId() const { return 0; }
  QString none() const { return {}; }
  SniPixmaps iconPixmap() const { return item.icon; }
  SniPixmaps noPixmaps() const { return {}; }
  QString accessibleDescription() const { return item.view.toolTip; }
  // The first two fields, the icon's name and pixmaps, stay empty; only the title and the text are
  // given.
  SniToolTip toolTip() const { return {{}, {}, title(), item.view.toolTip}; }
  // Hosts then open the menu on a primary click rather than calling Activate.
  bool itemIsMenu() const { return true; }
  QDBusObjectPath menu() const { return QDBusObjectPath(item.menuPath); }
  QString label() const { return item.view.label; }
  QString labelGuide() const { return item.view.labelGuide; }
  uint orderingIndex() const { return 0; }

 public slots:
  void Activate(int x, int y) { emit item.activateRequested(QPoint(x, y)); }
  void ContextMenu(int x, int y) { emit item.contextMenuRequested(QPoint(x, y)); }
  void SecondaryActivate(int x, int y);
  void Scroll(int delta, const QString& orientation);
  void ProvideXdgActivationToken(const QString& token);

 signals:
  // Qt relays these to the bus because they belong to the adaptor. Title and status are constant,
  // and the overlay and attention icons are always empty, so only the icon, tooltip and label
  // signals are emitted by the item.
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);
  void XAyatanaNewLabel(const QString& label, const QString& guide);

 private:
  StatusNotifierItem& item;
};

void StatusNotifierAdaptor::SecondaryActivate(int, int) { emit item.secondaryActivateRequested(); }

// The empty slot still matters: without it a host's call would be answered with an unknown-method
// error.
void StatusNotifierAdaptor::Scroll(int, const QString&) {}

void StatusNotifierAdaptor::ProvideXdgActivationToken(const QString&) {}

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, StatusNotifierWatch& watch, const QString& menuPath,
                                       QObject* parent)
    : QObject(parent),
      bus(bus),
      watch(watch),
      service(nextServiceName()),
      menuPath(menuPath),
      adaptor(nullptr),
      icon(drawIcon(view)) {
  // The order counts from here on. The types must be known and the adaptor must exist before the
  // object is exported, and the object is exported before the name is requested, so whoever finds
  // the name also finds the object.
  registerSniTypes();
  adaptor = new StatusNotifierAdaptor(*this);
  this->bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors);
  pacing.setSingleShot(true);
  // A coarse timer may fire up to 5 % early, which would cut the gap between sendings short.
  pacing.setTimerType(Qt::PreciseTimer);
  connect(&pacing, &QTimer::timeout, this, &StatusNotifierItem::_sendPending);
  connect(&watch, &StatusNotifierWatch::watcherAppeared, this, &StatusNotifierItem::_register);
  connect(&watch, &StatusNotifierWatch::changed, this, [this] {
    if (this->watch.hasWatcher()) return;
    // With the watcher gone, an answer still on its way no longer counts: raising the number makes
    // it stale, so it cannot mark the item as registered again.
    ++attempt;
    _setRegistered(false);
  });
  _requestName();
}

StatusNotifierItem::~StatusNotifierItem() {
  bus.unregisterObject(itemPath);
  // Only a name that was requested is given back. The connection's unique name, used after a
  // refusal, lasts as long as the connection and cannot be released.
  if (service != bus.baseService()) bus.send(busCall(QStringLiteral("ReleaseName"), service));
}

void StatusNotifierItem::show(const PanelView& next) {
  // The new view is in place before any signal goes out, so a host that reads the properties in
  // response gets the new values.
  const PanelView last = std::exchange(view, next);
  bool iconChanged = false;
  if (next.look != last.look || next.ink != last.ink) {
    auto drawn = drawIcon(next);
    // A different look can still give the same pixels, so the drawn images decide whether hosts
    // hear of a new icon.
    iconChanged = drawn != icon;
    icon = std::move(drawn);
  }
  const bool toolTipChanged = next.toolTip != last.toolTip;
  const bool labelChanged = next.label != last.label || next.labelGuide != last.labelGuide;
  // The tooltip is also the icon's accessible description.
  _announce((iconChanged || toolTipChanged ? iconChange : 0u) | (toolTipChanged ? toolTipChange : 0u) |
            (labelChanged ? labelChange : 0u));
}

bool StatusNotifierItem::isRegistered() const { return registered; }

QString StatusNotifierItem::serviceName() const { return service; }

void StatusNotifierItem::_requestName() {
  auto* pending =
      new QDBusPendingCallWatcher(bus.asyncCall(busCall(QStringLiteral("RequestName"), service) << doNotQueue), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
    pending->deleteLater();
    const QDBusPendingReply<uint> reply = *pending;
    // Watchers also take an item by the connection's own name.
    if (!reply.isValid() || reply.value() != primaryOwner) service = bus.baseService();
    nameSettled = true;
    // A watcher that appeared while the name was still open was passed over by _register, so this
    // is where the item catches up.
    if (watch.hasWatcher()) _register();
  });
}

void StatusNotifierItem::_register() {
  // A watcher that looked for the name before it is ours would turn the item away.
  if (!nameSettled) return;
  const auto call =
      QDBusMessage::createMethodCall(StatusNotifierWatch::watcherService, StatusNotifierWatch::watcherPath,
                                     StatusNotifierWatch::watcherService, QStringLiteral("RegisterStatusNotifierItem"))
      << service;
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  // Each call takes the next number and remembers it. If a watcher restarts during call 1, call 2
  // follows, and the late answer to 1 is dropped because attempt is already 2. Until the valid
  // answer arrives, the registered state stays as it was.
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, number = ++attempt] {
    pending->deleteLater();
    if (number == attempt) _setRegistered(!pending->isError());
  });
}

void StatusNotifierItem::_setRegistered(bool value) {
  if (value == registered) return;
  registered = value;
  emit registeredChanged();
}

void StatusNotifierItem::_announce(unsigned changes) {
  if (!changes) return;
  pending |= changes;
  // A sending still to come reads the properties then, with these changes in them.
  if (pacing.isActive()) return;
  // Nothing has been sent before the first change, so that one goes out at once. Later ones wait
  // for the rest of the gap: 300 ms after the last sending, the timer is set to 700 ms.
  if (lastSent.isValid() && lastSent.elapsed() < minimumGapMs)
    return pacing.start(minimumGapMs - int(lastSent.elapsed()));
  _sendPending();
}

void StatusNotifierItem::_sendPending() {
  lastSent.start();
  // The bits are cleared before the signals are emitted, so a change announced while they go out
  // is kept for the next sending.
  const unsigned changes = std::exchange(pending, 0u);
  if (changes & iconChange) emit adaptor->NewIcon();
  if (changes & toolTipChange) emit adaptor->NewToolTip();
  // Unlike the other two, this signal carries its values, taken from the view as it is now and not
  // as it was when the change was noted.
  if (changes & labelChange) emit adaptor->XAyatanaNewLabel(view.label, view.labelGuide);
}

#include "status_notifier_item.moc"
