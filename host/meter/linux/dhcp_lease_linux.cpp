/*
 * Decides whether the primary link's DHCP answer came from an Android hotspot. NetworkManager is
 * asked for the link's options first; if it gives none, the files of the DHCP clients are
 * searched, and the text found goes to leaseSaysAndroidMetered. A non-empty answer from
 * NetworkManager is final: the files are not read then, even if the marker is absent from it.
 */
#include "host/meter/linux/dhcp_lease_linux.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "host/meter/hotspot_check.h"
#include "host/meter/linux/dbus_properties.h"
#include "host/meter/linux/network_manager.h"
#include "host/meter/linux/nm_path_monitor.h"
#include "host/meter/linux/primary_link.h"
#include "host/metering/linux/netlink_socket.h"

namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// dhclient appends a "lease { ... }" block for every lease it gets; the last one for the interface is
// the current one. A file of another shape is taken whole when it belongs to the interface by name.
QByteArray lastLeaseBlock(const QByteArray& text, const QString& interfaceName, bool fileIsTheInterfaces) {
  // The closing quote keeps eth1 from matching a block for eth10.
  const QByteArray mention = "interface \"" + interfaceName.toUtf8() + "\";";
  QByteArray found;
  bool anyBlock = false;
  for (qsizetype start = text.indexOf("lease {"); start >= 0;) {
    anyBlock = true;
    const qsizetype next = text.indexOf("lease {", start + 1);
    const QByteArray block = text.mid(start, next < 0 ? -1 : next - start);
    // A block that names no interface counts only in a file that belongs to this one. Each match
    // replaces the one before, so the last block wins.
    if (block.contains(mention) || (fileIsTheInterfaces && !block.contains("interface \""))) found = block;
    start = next;
  }
  // When there are blocks but none matches, the result is empty rather than the whole text, so
  // that another interface's lease is not taken for this one's.
  return anyBlock || !fileIsTheInterfaces ? found : text;
}

QFileInfoList filesIn(const QString& folder, const QString& pattern) {
  return QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Readable, QDir::NoSort);
}

}  // namespace

QByteArray networkManagerDhcpOptions(const QDBusConnection& bus, const QString& interfaceName) {
  using namespace NetworkManager;
  auto call =
      QDBusMessage::createMethodCall(service, NetworkManager::path, interface, QStringLiteral("GetDeviceByIpIface"));
  call << interfaceName;
  const auto reply = bus.call(call, QDBus::Block, 3000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  const auto devicePath = DBusProperties::objectPath(reply.arguments().constFirst());
  if (devicePath.isEmpty()) return {};
  const auto config =
      DBusProperties::objectPath(DBusProperties::one(bus, service, devicePath, device, QStringLiteral("Dhcp4Config")));
  if (config.isEmpty()) return {};
  const auto options =
      DBusProperties::map(DBusProperties::one(bus, service, config, dhcp4Config, QStringLiteral("Options")));
  QByteArray text;
  for (auto option = options.cbegin(); option != options.cend(); ++option)
    text += option.key().toUtf8() + '=' + option.value().toString().toUtf8() + '\n';
  return text;
}

QByteArray storedLease(const QString& interfaceName, int interfaceIndex, const LeaseFolders& folders) {
  // An interface name cannot contain a slash, and the name becomes part of a file pattern below.
  if (interfaceName.isEmpty() || interfaceName.contains('/')) return {};
  // This file is found by index, not by name, and wins over the others whatever their age.
  if (auto networkd = readFile(folders.networkd + '/' + QString::number(interfaceIndex)); !networkd.isEmpty())
    return networkd;
  // For wlan0 this is "-wlan0.lease". Names matching dhclient*.leases never end in it, so a lease
  // from those files counts only if its block names the interface.
  const QString ownSuffix = '-' + interfaceName + QStringLiteral(".lease");
  auto files = filesIn(folders.networkManager, QStringLiteral("*") + ownSuffix);
  files += filesIn(folders.dhclient, QStringLiteral("dhclient*.leases"));
  // Newest first. The sort is stable, so files with equal times keep their order, NetworkManager's
  // before dhclient's.
  std::stable_sort(files.begin(), files.end(),
                   [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
  for (const auto& file : files) {
    const auto lease = lastLeaseBlock(readFile(file.filePath()), interfaceName, file.fileName().endsWith(ownSuffix));
    // A newer file without a lease for this interface is passed over for the next older one.
    if (!lease.isEmpty()) return lease;
  }
  return {};
}

bool androidHotspotLease(const QDBusConnection& systemBus, const LeaseFolders& folders) {
  NetlinkSocket routes;
  const auto link = primaryLink(routes);
  if (!link) return false;
  if (NetworkManagerPathMonitor::isRunning(systemBus)) {
    if (const auto options = networkManagerDhcpOptions(systemBus, link->name); !options.isEmpty())
      return leaseSaysAndroidMetered(options);
  }
  return leaseSaysAndroidMetered(storedLease(link->name, link->index, folders));
}
