#pragma once

#include <optional>

#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/theme/text_style.h"
#include "app/elements/fitted_speed_text.h"
#include "app/elements/glass_card.h"
#include "app/elements/one_line_text.h"

class AnimatedValue;
class AppIcon;
class AreaChart;
class BouncingArrow;
class LiveController;
class MeterSwitch;
class SpeedText;
struct DailyUsage;

// The pieces of the live screen. Each is built once and shown new values with its setters, so a
// sample repaints only what changed.

// One direction of the live rate: the arrow in its tinted circle, the label, and the rate. The arrow
// moves while more than 2 KB a second flows.
class Direction : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kActiveAbove = 2048;  // bytes per second

  Direction(const QString& label, const QString& arrowIcon, QWidget* parent = nullptr);

  void setRate(double bytesPerSecond, bool bits, const QColor& color);
  BouncingArrow* arrow() const { return arrowWidget; }
  SpeedText* speed() const { return rate->speed(); }

 private:
  QWidget* arrowSlot;
  BouncingArrow* arrowWidget;
  QString arrowIcon;
  QColor arrowColor;
  bool bits = false;
  FittedSpeedText* rate;
};

// The current rates in both directions above the graph of the last minute.
class HeroCard : public GlassCard {
  Q_OBJECT

 public:
  static constexpr double kGraphFloor = 51200;  // bytes per second: the graph's least top

  explicit HeroCard(QWidget* parent = nullptr);

  void showValues(const LiveController& live, bool bits);
  void setGraphHeight(int height);

  Direction* download() const { return downloadHalf; }
  Direction* upload() const { return uploadHalf; }
  AreaChart* graph() const { return chart; }

 private:
  Direction* downloadHalf;
  Direction* uploadHalf;
  AreaChart* chart;
};

// Today's bytes of one kind of network: icon and label, the total, and the received and sent parts.
class UsageTile : public GlassCard {
  Q_OBJECT

 public:
  UsageTile(const QString& icon, const QString& label, QWidget* parent = nullptr);

  void setBytes(double received, double sent, const QColor& iconColor);
  QString detail() const { return detailLine->text(); }

  // "↓ 1.5 MB   ↑ 200 KB", with no-break spaces inside each half so an arrow, its number and its
  // unit never part when the line wraps.
  static QString detailText(double received, double sent);

 private:
  AppIcon* iconWidget;
  AnimatedValue* total;
  QLabel* detailLine;
};

// Today's total on the brand's large gradient.
class TodayTotal : public GlassCard {
  Q_OBJECT

 public:
  explicit TodayTotal(QWidget* parent = nullptr);

  void setTotal(double bytes);

 private:
  AppIcon* iconWidget;
  OneLineText* label;
  AnimatedValue* total;
  QColor fillColour;  // the big fill the card was last painted with
};

// A value in bold over its label, centred; the value shrinks to fit one line.
class Stat : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLabelGap = 4;

  explicit Stat(QString label, QWidget* parent = nullptr);

  void setValue(const QString& value);
  QString value() const { return valueText; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TextStyle _valueStyle() const;
  double _valueLine() const;
  QString valueText;
  OneLineText* labelText;
};

// This session's peaks and bytes moved, three stats side by side.
class SessionCard : public GlassCard {
  Q_OBJECT

 public:
  explicit SessionCard(QWidget* parent = nullptr);

  void showValues(const LiveController& live, bool bits);
  Stat* peakDownload() const { return peakRx; }
  Stat* peakUpload() const { return peakTx; }
  Stat* transferred() const { return bytes; }

 private:
  Stat* peakRx;
  Stat* peakTx;
  Stat* bytes;
};

// The menu-bar meter's 48 px icon box, cross-fading between its on and off looks.
class MeterIconBox : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 48;
  static constexpr int kFadeMs = 300;

  explicit MeterIconBox(QWidget* parent = nullptr);

  void setOn(bool on);
  // 1 when fully on, 0 when fully off, in between while it fades.
  double onAmount() const;
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on = false;
  bool known = false;
  QVariantAnimation fade;
};

// The menu-bar meter's state and its switch. `toggledByUser` reports the user's choice.
class MeterCard : public GlassCard {
  Q_OBJECT

 public:
  explicit MeterCard(QWidget* parent = nullptr);

  void setOn(bool on);
  QString title() const { return titleText->text(); }
  MeterSwitch* meterSwitch() const { return toggle; }
  MeterIconBox* iconBox() const { return box; }

 signals:
  void toggledByUser(bool on);

 private:
  MeterIconBox* box;
  OneLineText* titleText;
  QLabel* subtitle;
  MeterSwitch* toggle;
  std::optional<bool> shownOn;
  QColor shownAccent;
};
