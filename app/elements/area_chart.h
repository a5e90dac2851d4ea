#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// An area chart of one or more series, each filled below its curve.
class AreaChart : public QWidget {
  Q_OBJECT

 public:
  struct Inputs {
    std::optional<QString> label;  // accessibility label; none = not exposed
    QList<QList<double>> series;   // oldest value first
    QList<QColor> colours;         // series i uses colours[i % size]
    bool slide = false;
    double minimumPeak = 1;
    bool grid = false;
  };

  explicit AreaChart(Inputs inputs, QWidget* parent = nullptr);

  // A rebuild with new inputs: the top glides to the new data's top over one second, and in slide
  // mode the curves move one sample to the left meanwhile.
  void setInputs(Inputs inputs);
  const Inputs& inputs() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Inputs current;
};
