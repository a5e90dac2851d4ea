/*
 * Builds JSON by joining strings: scalars become text first, and Object and array put those
 * finished pieces together without checking or escaping them again.
 */
#include "cli/json_text.h"

#include <cmath>

namespace json {

QString string(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += u'"';
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '"':
        out += QStringLiteral("\\\"");
        break;
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      default:
        if (c.unicode() < 0x20)
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  out += u'"';
  return out;
}

QString integer(std::int64_t value) { return QString::number(value); }

QString real(double value, int decimals) {
  // JSON has no notation for NaN or infinity.
  return std::isfinite(value) ? QString::number(value, 'f', decimals) : null();
}

// Keys are escaped here, but values go in as they are, so each must already be JSON text. A key
// added twice appears twice.
QString Object::text() const {
  QStringList parts;
  parts.reserve(static_cast<qsizetype>(members.size()));
  for (const auto& [key, value] : members) parts.append(string(key) + u':' + value);
  return u'{' + parts.join(u',') + u'}';
}

// There is no newline after the closing bracket; a caller that prints the array adds it.
QString array(const QStringList& values) {
  if (values.isEmpty()) return QStringLiteral("[]");
  return QStringLiteral("[\n") + values.join(QStringLiteral(",\n")) + QStringLiteral("\n]");
}

}  // namespace json
