/*
 * Sorts a network interface into Wi-Fi, cellular, Ethernet or other. The order of the tests
 * matters: Wi-Fi and modem links can report the Ethernet hardware type too, so that type decides
 * only after the other tests have failed.
 */
#include "host/meter/linux/interface_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/if_arp.h>

namespace {

bool ueventSaysWwan(const QString& folder) {
  QFile uevent(folder + QStringLiteral("/uevent"));
  if (!uevent.open(QIODevice::ReadOnly)) return false;
  for (const auto& line : uevent.readAll().split('\n'))
    if (line.trimmed() == "DEVTYPE=wwan") return true;
  return false;
}

}  // namespace

InterfaceKind interfaceKind(const QString& name, unsigned short hardwareType, const QString& sysfsNet) {
  // A name with a slash or a "." would lead out of the interface's own folder.
  const bool plainName = !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
  const QString folder = sysfsNet + '/' + name;
  if (plainName && (QFileInfo::exists(folder + QStringLiteral("/wireless")) ||
                    QFileInfo::exists(folder + QStringLiteral("/phy80211"))))
    return InterfaceKind::wifi;
  // The prefixes are tested before the uevent file, so a name such as wwan0 is settled without
  // reading it.
  if (name.startsWith(QStringLiteral("ww")) || name.startsWith(QStringLiteral("rmnet")) ||
      (plainName && ueventSaysWwan(folder)))
    return InterfaceKind::cellular;
  return hardwareType == ARPHRD_ETHER ? InterfaceKind::ethernet : InterfaceKind::other;
}
