#pragma once

#include <cstdint>
#include <vector>

#include <QString>

// Prometheus's text exposition format, version 0.0.4: what node_exporter's textfile collector reads.
// Written by hand so that integers keep every digit (a double rounds them above 2^53).
namespace prometheus {

enum class MetricType { counter, gauge };

struct Label {
  QString name;
  QString value;
};

// A sample value as text.
QString integer(std::int64_t value);
// The shortest text that reads back as the same double; NaN, +Inf and -Inf as Prometheus spells them.
QString real(double value);

// One metric family: its name, type and help text, and its samples in the order added.
class Family {
 public:
  Family(QString name, MetricType type, QString help) : name(std::move(name)), type(type), help(std::move(help)) {}

  // `value` as made by integer() or real().
  Family& add(QString value, std::vector<Label> labels = {});
  bool empty() const { return samples.empty(); }
  // "# HELP", "# TYPE" and one line per sample, each ending in a newline.
  QString text() const;

 private:
  struct Sample {
    std::vector<Label> labels;
    QString value;
  };

  QString name;
  MetricType type;
  QString help;
  std::vector<Sample> samples;
};

// The families one after the other; a family without samples is left out, help and type included.
QString exposition(const std::vector<Family>& families);

}  // namespace prometheus
