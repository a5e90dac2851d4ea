#pragma once

#include <QByteArray>
#include <QString>

// What the bug report says about the machine.
namespace DeviceInfo {

// The machine's maker and model as the firmware reports them; "Linux PC" when unknown.
QString manufacturer();
QString model();
// The operating system's version as major.minor.patch, e.g. "12.8.0".
QString osVersion();

// The version from the text of an os-release file (its VERSION_ID) and of /etc/debian_version, which
// is the more precise where it agrees with os-release on the major version; "0.0.0" when neither says.
QString osVersionFrom(const QByteArray& osRelease, const QByteArray& debianVersion);

}  // namespace DeviceInfo
