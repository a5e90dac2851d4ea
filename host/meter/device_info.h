#pragma once

#include <QString>

// What the bug report says about the machine.
namespace DeviceInfo {

// The machine's maker and model as the firmware reports them; "Linux PC" when unknown.
QString manufacturer();
QString model();
// The operating system's version as major.minor.patch, e.g. "12.8.0".
QString osVersion();

}  // namespace DeviceInfo
