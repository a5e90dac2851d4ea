#include "app/core/theme/linux/portal_color_scheme.h"

#include <QDBusMessage>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// Read answers the value inside one more variant than SettingChanged carries.
QVariant unwrapped(QVariant value) {
  while (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  return value;
}

// The preference a "color-scheme" value states.
std::optional<Brightness> fromValue(const QVariant& value) {
  bool isNumber = false;
  const uint scheme = unwrapped(value).toUInt(&isNumber);
  if (!isNumber) return std::nullopt;
  if (scheme == 1) return Brightness::dark;
  if (scheme == 2) return Brightness::light;
  return std::nullopt;
}

}  // namespace

DesktopColorScheme* DesktopColorScheme::platform(QObject* parent) {
  return new PortalColorScheme(QDBusConnection::sessionBus(), parent);
}

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent) : DesktopColorScheme(parent), bus(bus) {
  if (!bus.isConnected()) return;
  // Listening before reading, so that a change in between is not missed.
  bus.connect(service, path, settings, QStringLiteral("SettingChanged"), this,
              SLOT(_settingChanged(QString, QString, QDBusVariant)));
  _read();
}

// Blocking, but once and briefly: the first frame should already wear the desktop's colours.
void PortalColorScheme::_read() {
  auto call = QDBusMessage::createMethodCall(service, path, settings, QStringLiteral("Read"));
  call.setArguments({appearance, colorScheme});
  const QDBusMessage reply = bus.call(call, QDBus::Block, readLimitMs);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
    stated = fromValue(reply.arguments().first());
}

void PortalColorScheme::_settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
  if (nameSpace != appearance || key != colorScheme) return;
  const auto now = fromValue(value.variant());
  if (now == stated) return;
  stated = now;
  emit changed();
}
