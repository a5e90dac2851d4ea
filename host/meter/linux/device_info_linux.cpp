/*
 * Reads the machine's maker and model from the kernel's DMI entries in sysfs, and the inputs for
 * the system version from the os-release and Debian version files. A file that cannot be opened
 * reads as empty.
 */
#include <QFile>

#include "host/meter/device_info.h"

namespace DeviceInfo {
namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString firmwareText(const QString& name) {
  const auto text = QString::fromUtf8(readFile(QStringLiteral("/sys/class/dmi/id/") + name)).trimmed();
  return text.isEmpty() ? QStringLiteral("Linux PC") : text;
}

}  // namespace

QString manufacturer() { return firmwareText(QStringLiteral("sys_vendor")); }

QString model() { return firmwareText(QStringLiteral("product_name")); }

QString osVersion() {
  auto osRelease = readFile(QStringLiteral("/etc/os-release"));
  // The copy under /usr/lib is used only when the one in /etc is missing or empty.
  if (osRelease.isEmpty()) osRelease = readFile(QStringLiteral("/usr/lib/os-release"));
  return osVersionFrom(osRelease, readFile(QStringLiteral("/etc/debian_version")));
}

}  // namespace DeviceInfo
