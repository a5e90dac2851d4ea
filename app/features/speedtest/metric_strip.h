#pragma once

#include <array>

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/test_unit.h"
#include "app/core/theme/text_style.h"

class LoadedLatencyLine;
class SpeedTestController;

// One measurement of the strip: icon and label, the value in bold (a new value cross-fades over
// 250 ms), and the unit, muted. Highlighted, it sits on its colour at 14 %; the change glides over
// 300 ms.
class MetricCell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 13;
  static constexpr int kIconGap = 4;
  static constexpr int kFadeMs = 250;
  static constexpr int kHighlightMs = 300;
  static constexpr double kHighlightOpacity = 0.14;
  static constexpr double kRadius = 12;
  static constexpr int kPaddingY = 12;
  static constexpr int kLineGap = 4;

  MetricCell(QString icon, QString label, QWidget* parent = nullptr);

  void setColor(const QColor& value);
  void setValue(const QString& value, const QString& unit);
  void setHighlighted(bool value);
  void setTextScale(double value);

  QString label() const { return name; }
  QString value() const { return valueText; }
  QString unit() const { return unitText; }
  bool isHighlighted() const { return highlighted; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static TextStyle labelStyle();
  static TextStyle valueStyle();
  static TextStyle unitStyle();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font(const TextStyle& style) const;
  void _describe();

  QString icon, name;
  QColor color;
  QString valueText, unitText, previousValue;
  bool highlighted = false;
  double scale;                 // the text scale, the user's own included
  QVariantAnimation fade;       // 0..1 from the previous value to the new one
  QVariantAnimation highlight;  // 0..1, the share of the highlight drawn
};

// The four measurements side by side, in equal cells between faint lines: ping, jitter, download and
// upload. All cells share one text scale, the largest at which every label, unit and a value as wide
// as "888.8" fit their cell. After a test, the latency under load of the saved result follows below.
class MetricStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCellGap = 8;
  static constexpr double kDividerOpacity = 0.15;
  static constexpr int kLoadedGap = 6;

  explicit MetricStrip(QWidget* parent = nullptr);

  void showValues(const SpeedTestController& controller, TestUnit unit);
  MetricCell* cell(int index) const { return cells[size_t(index)]; }
  LoadedLatencyLine* loadedLatency() const { return loaded; }
  double textScale() const { return scale; }

  // The text scale for a strip `width` wide.
  static double textScaleFor(const QWidget* element, double width, const QStringList& units);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _fit();

  std::array<MetricCell*, 4> cells;
  LoadedLatencyLine* loaded;
  double scale = 1;
};
