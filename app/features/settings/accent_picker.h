#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

// A labelled slider over a gradient track: a track 14 high with round ends, inset 9 at each side, and
// a white thumb 26 across whose left edge sits at value × (width − 26). Its value stays within its
// limits, a part of 0–1 (all of it unless given), so the thumb never shows a value that is not used.
// Pressing or dragging sets the value under the pointer; Left/Down and Right/Up move it by 1 %, Page
// Down/Up by 10 %, Home and End to the limits. Screen readers hear a slider with the label and the
// value as a percentage, and can raise or lower it by 5 %.
class GradientSlider : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTrackHeight = 14;
  static constexpr int kInset = 9;
  static constexpr int kThumb = 26;
  static constexpr double kStep = 0.05;
  static constexpr double kKeyStep = 0.01;
  static constexpr double kPageStep = 0.1;

  struct Limits {
    double lowest = 0;
    double highest = 1;
  };

  GradientSlider(QString label, double value, QList<QColor> track, std::function<void(double)> onChanged,
                 QWidget* parent = nullptr);
  GradientSlider(QString label, double value, Limits limits, QList<QColor> track, std::function<void(double)> onChanged,
                 QWidget* parent = nullptr);

  QString label() const { return name; }
  double value() const { return current; }
  double lowest() const { return limits.lowest; }
  double highest() const { return limits.highest; }
  QList<QColor> track() const { return colours; }
  void setValue(double value);
  void setTrack(QList<QColor> value);
  // The value under the pointer at `x`: (x − 13) / (width − 26), within the limits.
  double valueAt(double x) const;
  // Sets the value as the user would: kept within the limits and reported when it changed.
  void change(double value);
  // "57%"
  static QString percent(double value);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRectF _trackArea() const;

  QString name;
  Limits limits;
  double current;
  QList<QColor> colours;
  std::function<void(double)> onChanged;
};

// The picker's content: a preview of the colour showing its hex code, a sample button in the colours
// of fillFor, and the hue, saturation and brightness sliders. Each change calls `onChanged`.
class PickerBody : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPreviewHeight = 56;
  static constexpr int kGap = 10;
  static constexpr int kSliderGap = 14;
  static constexpr int kColourMs = 150;
  static constexpr double kMaxHue = 359.9;
  static constexpr double kMinSaturation = 0.15;
  static constexpr double kMinValue = 0.35;

  PickerBody(QColor start, std::function<void(QColor)> onChanged, QWidget* parent = nullptr);

  QColor colour() const;
  double hue() const { return h; }
  double saturation() const { return s; }
  double brightness() const { return v; }
  QList<GradientSlider*> sliders() const { return {hueSlider, saturationSlider, brightnessSlider}; }
  QWidget* preview() const { return previewBox; }
  QWidget* sample() const { return sampleButton; }

  // "#0A0B0C": the red, green and blue of `colour`.
  static QString hexCode(const QColor& colour);

 private:
  void _changed();
  void _updateTracks();

  double h, s, v, alpha;
  std::function<void(QColor)> onChanged;
  QWidget* previewBox;
  QWidget* sampleButton;
  GradientSlider* hueSlider;
  GradientSlider* saturationSlider;
  GradientSlider* brightnessSlider;
};

// Shows the "Custom accent" dialog starting from `current`; the picked colour when the user applies it,
// none when they cancel or dismiss it.
QCoro::Task<std::optional<QColor>> showAccentPicker(QWidget* context, QColor current);
