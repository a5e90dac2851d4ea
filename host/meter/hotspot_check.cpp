#include "host/meter/hotspot_check.h"

#include <QList>

namespace {

const QByteArray marker = QByteArrayLiteral("ANDROID_METERED");

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isHexOrColon(char c) { return c == ':' || hexValue(c) >= 0; }

// Bytes written as colon-separated groups of one or two digits ("41:4e:44", as dhclient writes them).
// Ill-formed groups end the bytes decoded so far and start afresh.
bool colonRunSays(const QByteArray& run) {
  QByteArray bytes;
  for (const auto& group : run.split(':')) {
    if (group.isEmpty() || group.size() > 2) {
      if (bytes.contains(marker)) return true;
      bytes.clear();
      continue;
    }
    int value = 0;
    for (char c : group) value = value * 16 + hexValue(c);
    bytes.append(static_cast<char>(value));
  }
  return bytes.contains(marker);
}

// Bytes written as plain digit pairs. Read from both the first and the second digit, so that a stray
// digit in front (an odd-length run) does not shift every byte.
bool plainRunSays(const QByteArray& run) {
  for (qsizetype start : {0, 1}) {
    QByteArray bytes;
    for (qsizetype i = start; i + 1 < run.size(); i += 2)
      bytes.append(static_cast<char>(hexValue(run[i]) * 16 + hexValue(run[i + 1])));
    if (bytes.contains(marker)) return true;
  }
  return false;
}

}  // namespace

bool leaseSaysAndroidMetered(const QByteArray& lease) {
  if (lease.contains(marker)) return true;
  // The marker's 15 bytes take at least 29 characters (single digits with colons between them).
  constexpr qsizetype shortestRun = 29;
  qsizetype i = 0;
  while (i < lease.size()) {
    if (!isHexOrColon(lease[i])) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < lease.size() && isHexOrColon(lease[end])) ++end;
    const QByteArray run = lease.mid(i, end - i);
    if (run.size() >= shortestRun && (run.contains(':') ? colonRunSays(run) : plainRunSays(run))) return true;
    i = end;
  }
  return false;
}
