#pragma once

#include <QString>

// Rates as the tray shows them: a short number and a unit, switching units at 999.5 of the smaller
// unit so that a rounded number never reads 1000.
namespace SpeedFormat {

// `bytesPerSecond` as number, one space, unit: "Kbps", "Mbps", "Gbps" (powers of 1000) when `bits`,
// else "KB/s", "MB/s", "GB/s" (powers of 1024).
QString string(double bytesPerSecond, bool bits);
// A value already in its unit: "0" below 0.05, one decimal below 9.95, else a whole number.
QString number(double value);

}  // namespace SpeedFormat

// Byte counts for the tray's menu: "512 B", "1024 KB", "5.3 MB", "2.45 GB", "123 GB".
namespace ByteFormat {

QString string(long long bytes);

}  // namespace ByteFormat
