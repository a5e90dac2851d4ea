#include "host/meter/device_info.h"

#include <QList>
#include <QRegularExpression>

namespace DeviceInfo {
namespace {

// The value of `key` in os-release's shell-like "KEY=value" lines, quotes removed.
QByteArray osReleaseValue(const QByteArray& text, const QByteArray& key) {
  for (const auto& raw : text.split('\n')) {
    const auto line = raw.trimmed();
    if (!line.startsWith(key + '=')) continue;
    auto value = line.mid(key.size() + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

// The leading "1", "1.2" or "1.2.3" of `text` as three numbers; none when it does not begin with one.
QList<int> leadingVersion(const QByteArray& text) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})(?:\\.(\\d{1,9}))?(?:\\.(\\d{1,9}))?"));
  const auto match = pattern.match(QString::fromUtf8(text.trimmed()));
  if (!match.hasMatch()) return {};
  return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

}  // namespace

QString osVersionFrom(const QByteArray& osRelease, const QByteArray& debianVersion) {
  const auto release = leadingVersion(osReleaseValue(osRelease, "VERSION_ID"));
  const auto debian = leadingVersion(debianVersion);
  // Ubuntu and others keep a Debian codename there, which has no numbers.
  auto version = !debian.isEmpty() && (release.isEmpty() || release[0] == debian[0]) ? debian : release;
  if (version.isEmpty()) version = {0, 0, 0};
  return QStringLiteral("%1.%2.%3").arg(version[0]).arg(version[1]).arg(version[2]);
}

}  // namespace DeviceInfo
