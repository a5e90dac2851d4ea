/*
 * Stands in for both desktop ends of the StatusNotifierItem protocol on one D-Bus connection and
 * measures what an item sends. A registration is turned into a service and an object path and
 * handed to a callback, through which the caller can have the host follow that item. From there a
 * change signal is tallied and arms a timer, the timer sends an asynchronous GetAll, and the
 * answer is compared with the previous one to count real changes. All of this after the first
 * request runs from the event loop, so the counts stand still while the loop does not run.
 */
#include "bench/panel_host.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

// Every signal by which an item says that something a panel draws has changed.
constexpr const char* changeSignals[] = {"NewIcon",          "NewToolTip",     "NewTitle",        "NewStatus",
                                         "NewAttentionIcon", "NewOverlayIcon", "XAyatanaNewLabel"};

// The title and text of a ToolTip property, (sa(iiay)ss).
QString toolTipText(const QVariant& value) {
  // A missing property ends here with an empty string, whereas a tooltip with empty title and text
  // gives a lone newline, so the two count as different.
  if (!value.canConvert<QDBusArgument>()) return {};
  const auto argument = value.value<QDBusArgument>();
  QString iconName, title, text;
  argument.beginStructure();
  argument >> iconName;
  argument.beginArray();
  while (!argument.atEnd()) {
    // The pixmaps are read and dropped because the argument is a forward-only stream: title and
    // text can be reached only past them.
    int width = 0, height = 0;
    QByteArray bytes;
    argument.beginStructure();
    argument >> width >> height >> bytes;
    argument.endStructure();
  }
  argument.endArray();
  argument >> title >> text;
  argument.endStructure();
  return title + '\n' + text;
}

// A digest of an IconPixmap property, a(iiay), with the icon's name.
QByteArray iconDigest(const QVariant& pixmaps, const QString& name) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(name.toUtf8());
  if (pixmaps.canConvert<QDBusArgument>()) {
    const auto argument = pixmaps.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
      int width = 0, height = 0;
      QByteArray bytes;
      argument.beginStructure();
      argument >> width >> height >> bytes;
      argument.endStructure();
      // The size goes in with the pixels, so equal bytes laid out as 16x32 and 32x16 give
      // different digests.
      hash.addData(QByteArray::number(width) + 'x' + QByteArray::number(height));
      hash.addData(bytes);
    }
    argument.endArray();
  }
  return hash.result();
}

}  // namespace

PanelWatcher::PanelWatcher(QDBusConnection bus) : bus(bus) {}

PanelWatcher::~PanelWatcher() {
  bus.unregisterObject(watcherPath);
  bus.unregisterService(watcherName);
}

bool PanelWatcher::start() {
  // The object is exported before the name is claimed, so whoever sees the name appear finds the
  // object already there.
  return bus.registerObject(watcherPath, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) &&
         bus.registerService(watcherName);
}

void PanelWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath) {
  // Items name either their service (the object is then /StatusNotifierItem) or, as Ayatana's do, their
  // object path on the caller's connection.
  const bool isPath = serviceOrPath.startsWith('/');
  // The caller's bus name comes from the message being handled, so this works only during a D-Bus
  // call. A path "/a/b" from ":1.7" is kept as ":1.7/a/b".
  const QString service = isPath ? message().service() : serviceOrPath;
  const QString path = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
  const QString item = service + path;
  // Registering the same item again is silent: no second signal and no second callback.
  if (items.contains(item)) return;
  items.append(item);
  emit StatusNotifierItemRegistered(item);
  if (onItem) onItem(service, path);
}

void PanelWatcher::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

PanelHost::PanelHost(QDBusConnection bus) : bus(bus) {
  // As Plasma's host does: signals that come within 10 ms of each other make one read.
  refresh.setSingleShot(true);
  refresh.setInterval(10);
  connect(&refresh, &QTimer::timeout, this, &PanelHost::_read);
}

void PanelHost::follow(const QString& service, const QString& path) {
  itemService = service;
  itemPath = path;
  for (const char* name : changeSignals)
    bus.connect(service, path, itemInterface, name, this, SLOT(_changed(QDBusMessage)));
  // Read at once, without waiting for a signal, to get the baseline for later comparisons.
  _read();
}

void PanelHost::_changed(const QDBusMessage& signal) {
  ++tally.signalsByName[signal.member()];
  // A running timer is not restarted, so steady signals cannot postpone the read: signals at 0, 4
  // and 9 ms share the read at 10 ms, and one at 12 ms arms the next.
  if (!refresh.isActive()) refresh.start();
}

void PanelHost::_read() {
  QDBusMessage call =
      QDBusMessage::createMethodCall(itemService, itemPath, "org.freedesktop.DBus.Properties", "GetAll");
  call << QString(itemInterface);
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
    const QDBusPendingReply<QVariantMap> reply = *answer;
    if (reply.isError())
      ++tally.failedReads;
    else
      _take(reply.value());
    answer->deleteLater();
  });
}

void PanelHost::_take(const QVariantMap& properties) {
  ++tally.reads;
  const QString label = properties.value("XAyatanaLabel").toString();
  const QString toolTip = toolTipText(properties.value("ToolTip"));
  const QByteArray icon = iconDigest(properties.value("IconPixmap"), properties.value("IconName").toString());
  // The first answer has nothing to be compared with. Labels A, A, B make three reads and one
  // change.
  if (tally.reads > 1) {
    tally.labelChanges += label != tally.lastLabel;
    tally.toolTipChanges += toolTip != tally.lastToolTip;
    tally.iconChanges += icon != lastIcon;
  }
  tally.lastLabel = label;
  tally.lastToolTip = toolTip;
  lastIcon = icon;
}
