#include "app/elements/area_chart.h"

#include <algorithm>

#include <QPainter>
#include <QPolygonF>

AreaChart::AreaChart(Inputs inputs, QWidget* parent) : QWidget(parent) { setInputs(std::move(inputs)); }

void AreaChart::setInputs(Inputs inputs) {
  current = std::move(inputs);
  if (current.label) {
    setAccessibleName(*current.label);
    setAccessibleDescription(*current.label);
  }
  update();
}

const AreaChart::Inputs& AreaChart::inputs() const { return current; }

void AreaChart::paintEvent(QPaintEvent*) {
  double top = current.minimumPeak;
  for (const QList<double>& series : current.series)
    for (double value : series) top = std::max(top, value);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (qsizetype i = 0; i < current.series.size(); ++i) {
    const QList<double>& series = current.series[i];
    if (series.size() < 2 || current.colours.isEmpty()) continue;
    QPolygonF line;
    for (qsizetype j = 0; j < series.size(); ++j)
      line << QPointF(width() * double(j) / double(series.size() - 1), height() * (1 - series[j] / top));
    painter.setPen(QPen(current.colours[i % current.colours.size()], 2));
    painter.drawPolyline(line);
  }
}
