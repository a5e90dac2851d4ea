/*
 * Builds metric families and turns them into exposition text. Callers format a value with
 * integer() or real(), add it to a family with its labels, and exposition() joins the families
 * that have samples. Values are held as text once added, so no later step can round them. Metric
 * and label names are written as given; only help text and label values pass through escaped().
 */
#include "cli/prometheus_text.h"

#include <charconv>
#include <cmath>
#include <utility>

#include <QStringList>

namespace prometheus {

namespace {

// Help text escapes backslashes and line feeds; label values double quotes as well.
QString escaped(const QString& text, bool quotes) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'\\')
      out += QStringLiteral("\\\\");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (quotes && c == u'"')
      out += QStringLiteral("\\\"");
    else
      out += c;
  }
  return out;
}

}  // namespace

QString integer(std::int64_t value) { return QString::number(value); }

QString real(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
  // 32 characters are enough for the shortest form of any double: -2.2250738585072014e-308 takes
  // 24. to_chars writes no terminating zero, so the length has to come from `end`.
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  return QString::fromLatin1(digits, error == std::errc() ? end - digits : 0);
}

Family& Family::add(QString value, std::vector<Label> labels) {
  samples.push_back({std::move(labels), std::move(value)});
  return *this;
}

QString Family::text() const {
  QString out = "# HELP " + name + u' ' + escaped(help, false) + u'\n';
  out += "# TYPE " + name + (type == MetricType::counter ? QStringLiteral(" counter\n") : QStringLiteral(" gauge\n"));
  for (const Sample& sample : samples) {
    out += name;
    if (!sample.labels.empty()) {
      QStringList pairs;
      for (const Label& label : sample.labels) pairs.append(label.name + "=\"" + escaped(label.value, true) + u'"');
      out += u'{' + pairs.join(u',') + u'}';
    }
    out += u' ' + sample.value + u'\n';
  }
  return out;
}

QString exposition(const std::vector<Family>& families) {
  QString out;
  for (const Family& family : families)
    if (!family.empty()) out += family.text();
  return out;
}

}  // namespace prometheus
