#include "app/core/format.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr double KiB = 1024.0;
constexpr double MiB = KiB * 1024;
constexpr double GiB = MiB * 1024;
constexpr double TiB = GiB * 1024;

// A finite amount greater than zero as itself; anything else as zero.
double _clean(double x) { return std::isfinite(x) && x > 0 ? x : 0; }

// Adds one to the last digit of a run of decimal digits, carrying leftwards.
void _carry(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// x (cleaned) with `decimals` places, a half rounding up. The half is judged on x's shortest decimal
// form rather than on its binary value: the double nearest 2.675 lies just below it, yet stands for 2.675
// and reads "2.68".
QString _fixed(double x, std::size_t decimals) {
  std::array<char, 512> buffer;  // room for every double in plain decimal notation
  const char* end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), _clean(x), std::chars_format::fixed).ptr;
  const std::string_view text(buffer.data(), end);
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view fraction = text.substr(std::min(point + 1, text.size()));

  std::string digits(text.substr(0, point));
  digits += fraction.substr(0, decimals);
  digits.append(decimals - std::min(decimals, fraction.size()), '0');
  if (fraction.size() > decimals && fraction[decimals] >= '5') _carry(digits);
  if (decimals > 0) digits.insert(digits.size() - decimals, 1, '.');
  return QString::fromLatin1(digits);
}

// The number of a live rate: "0", then "0.1" to "9.9", then whole numbers.
QString _num(double x) {
  if (x < 0.05) return QStringLiteral("0");
  return x < 9.95 ? _fixed(x, 1) : _fixed(x, 0);
}

// Two decimals below 9.995, one below 99.95, none from there on.
QString _twoOneNone(double v) { return _fixed(v, v < 9.995 ? 2 : v < 99.95 ? 1 : 0); }

// Creating a formatter loads locale data, so each thread keeps one per pattern. The formatters work in
// UTC: callers hand them the local wall-clock time as if it were UTC, so that the local zone is Qt's alone.
icu::SimpleDateFormat* _formatter(const QString& pattern) {
  thread_local std::unordered_map<QString, std::unique_ptr<icu::SimpleDateFormat>> formatters;
  std::unique_ptr<icu::SimpleDateFormat>& formatter = formatters[pattern];
  if (!formatter) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
    auto made = std::make_unique<icu::SimpleDateFormat>(icuPattern, icu::Locale::getUS(), status);
    if (U_FAILURE(status)) return nullptr;
    made->setTimeZone(*icu::TimeZone::getGMT());
    formatter = std::move(made);
  }
  return formatter.get();
}

struct NetworkKind {
  QStringView type;
  QStringView label;
  QStringView icon;
};

constexpr NetworkKind kNetworkKinds[] = {
    {u"wifi", u"Wi\u2011Fi", u"wifi"},           {u"mobile", u"Hotspot", u"broadcast"},
    {u"ethernet", u"Ethernet", u"network-port"}, {u"vpn", u"VPN", u"shield-keyhole"},
    {u"none", u"Offline", u"wifi-off"},
};
constexpr NetworkKind kOtherNetwork{u"", u"Connected", u"globe"};

const NetworkKind& _networkKind(const QString& type) {
  const auto* found = std::find_if(std::begin(kNetworkKinds), std::end(kNetworkKinds),
                                   [&](const NetworkKind& kind) { return kind.type == type; });
  return found == std::end(kNetworkKinds) ? kOtherNetwork : *found;
}

}  // namespace

QString formatBytes(double bytes) {
  const double b = _clean(bytes);
  if (b < KiB) return _fixed(std::trunc(b), 0) + QStringLiteral(" B");
  if (b < 999.5 * KiB) return _fixed(b / KiB, 0) + QStringLiteral(" KB");
  if (b < 999.5 * MiB) {
    const double v = b / MiB;
    return _fixed(v, v < 99.95 ? 1 : 0) + QStringLiteral(" MB");
  }
  if (b < 999.5 * GiB) return _twoOneNone(b / GiB) + QStringLiteral(" GB");
  return _twoOneNone(b / TiB) + QStringLiteral(" TB");
}

SpeedParts bytesParts(double bytes) {
  const QString text = formatBytes(bytes);
  const qsizetype blank = text.lastIndexOf(u' ');
  return {text.left(blank), text.mid(blank + 1)};
}

SpeedParts formatLiveSpeed(bool bits, double bytesPerSecond) {
  const double r = _clean(bytesPerSecond);
  if (bits) {
    const double s = r * 8;
    if (s < 999'500) return {_num(s / 1e3), QStringLiteral("Kbps")};
    if (s < 999'500'000) return {_num(s / 1e6), QStringLiteral("Mbps")};
    return {_num(s / 1e9), QStringLiteral("Gbps")};
  }
  if (r < 999.5 * KiB) return {_num(r / KiB), QStringLiteral("KB/s")};
  if (r < 999.5 * MiB) return {_num(r / MiB), QStringLiteral("MB/s")};
  return {_num(r / GiB), QStringLiteral("GB/s")};
}

SpeedParts formatTestSpeed(TestUnit unit, double megabitsPerSecond) {
  double v = _clean(megabitsPerSecond);
  if (unit == TestUnit::mbs) v = v * 1e6 / 8 / MiB;
  if (unit == TestUnit::mbps && v >= 9'999.5) {
    const double gbps = v / 1e3;
    return {_fixed(gbps, gbps < 99.95 ? 1 : 0), QStringLiteral("Gbps")};
  }
  const QString number = _fixed(v, v < 9.995 ? 2 : v < 999.95 ? 1 : 0);
  return {number, unit == TestUnit::mbs ? QStringLiteral("MB/s") : QStringLiteral("Mbps")};
}

QString testSpeedValue(TestUnit unit, double megabitsPerSecond) {
  const SpeedParts parts = formatTestSpeed(unit, megabitsPerSecond);
  return parts.unit == u"Gbps" ? parts.toString() : parts.number;
}

QString formatMs(std::optional<double> ms) {
  if (!ms) return QStringLiteral("--");
  const double v = _clean(*ms);
  return _fixed(v, v < 10 ? 1 : 0);
}

QString formatDatePattern(const QDateTime& t, const QString& pattern) {
  icu::SimpleDateFormat* formatter = _formatter(pattern);
  if (!t.isValid() || !formatter) return {};
  const QDateTime local = t.toLocalTime();
  const QDateTime wallClock(local.date(), local.time(), Qt::UTC);
  icu::UnicodeString text;
  formatter->format(static_cast<UDate>(wallClock.toMSecsSinceEpoch()), text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formatClock(const QDateTime& t, bool use24h) {
  return formatDatePattern(t, use24h ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a"));
}

QString formatWhen(const QDateTime& t, bool use24h, bool withYear) {
  return formatWhen(t, use24h, withYear, QDateTime::currentDateTime());
}

QString formatWhen(const QDateTime& t, bool use24h, bool withYear, const QDateTime& now) {
  if (!t.isValid()) return {};
  const qint64 elapsedMs = t.msecsTo(now);
  if (elapsedMs >= 0 && elapsedMs < 60'000) return QStringLiteral("Just now");
  if (elapsedMs >= 0 && elapsedMs < 3'600'000) return QString::number(elapsedMs / 60'000) + QStringLiteral(" min ago");

  // Calendar days, not elapsed time over 24 hours: a daylight-saving change makes a day 23 or 25 hours long.
  const qint64 days = t.toLocalTime().date().daysTo(now.toLocalTime().date());
  const QString clock = formatClock(t, use24h);
  if (days < 1) return clock;
  if (days == 1) return QStringLiteral("Yesterday ") + clock;
  if (days < 7) return formatDatePattern(t, QStringLiteral("EEE")) + u' ' + clock;
  return formatDatePattern(t, withYear ? QStringLiteral("d MMM y") : QStringLiteral("d MMM"));
}

QString networkLabel(const QString& type) { return _networkKind(type).label.toString(); }

QString networkIcon(const QString& type) { return _networkKind(type).icon.toString(); }

QString dayKey(const QDate& date) { return date.toString(u"yyyy-MM-dd"); }
