/*
 * Turns rates and byte counts into a short number with a unit. For rates, string first picks the
 * unit and number then picks the decimals; byte counts choose both by size, with limits of their
 * own. Rate limits are compared before rounding, so they sit where rounding would reach 1000.
 */
#include "host/menubar/speed_format.h"

#include <cmath>

#include "host/menubar/decimal_text.h"

namespace SpeedFormat {

QString string(double bytesPerSecond, bool bits) {
  const auto text = [](double value, const char* unit) { return number(value) + ' ' + QLatin1String(unit); };
  // Written as "not above zero" so that a NaN also reads as nothing moved.
  if (!(bytesPerSecond > 0)) return text(0, bits ? "Kbps" : "KB/s");
  if (bits) {
    const double b = bytesPerSecond * 8;
    // 999,500 bits would round to 1000 Kbps, so from there the value is divided for Mbps instead.
    if (b < 999'500) return text(b / 1e3, "Kbps");
    if (b < 999'500'000) return text(b / 1e6, "Mbps");
    return text(b / 1e9, "Gbps");
  }
  constexpr double kib = 1024;
  if (bytesPerSecond < 999.5 * kib) return text(bytesPerSecond / kib, "KB/s");
  if (bytesPerSecond < 999.5 * kib * kib) return text(bytesPerSecond / (kib * kib), "MB/s");
  return text(bytesPerSecond / (kib * kib * kib), "GB/s");
}

QString number(double value) {
  // The negated test also sends a NaN to "0".
  if (!(value >= 0.05)) return QStringLiteral("0");
  // From 9.95 one decimal would give "10.0"; the whole-number branch gives "10".
  if (value < 9.95) return fixedDecimals(value, 1);
  return fixedDecimals(std::round(value), 0);
}

}  // namespace SpeedFormat

namespace ByteFormat {

namespace {

QString large(double value, const char* unit, int smallDecimals) {
  // With two small decimals: 2.45, 24.5, 245.
  const int decimals = value < 10 ? smallDecimals : value < 100 ? 1 : 0;
  return fixedDecimals(value, decimals) + ' ' + QLatin1String(unit);
}

}  // namespace

QString string(long long bytes) {
  constexpr double kib = 1024;
  if (bytes < 0) return QStringLiteral("0 B");
  if (bytes <= 1023) return QString::number(bytes) + QStringLiteral(" B");
  const auto n = static_cast<double>(bytes);
  if (bytes <= 1'048'575) return fixedDecimals(n / kib, 0) + QStringLiteral(" KB");
  // This limit is 999.5 MB; at it the text moves on to "0.98 GB".
  if (bytes < 1'048'051'712) return large(n / (kib * kib), "MB", 1);
  if (bytes <= 1'073'204'953'087) return large(n / (kib * kib * kib), "GB", 2);
  return large(n / (kib * kib * kib * kib), "TB", 2);
}

}  // namespace ByteFormat
