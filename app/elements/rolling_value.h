#pragma once

#include <functional>

#include <QWidget>

#include "app/core/frame_pacing.h"
#include "app/core/theme/text_style.h"

// Shows a number that glides: a new number moves the shown value from what is shown at that moment to
// the new one over the duration with an ease-out cubic curve, on the paced ticker. The first number
// shows at once, and so does every number while the user asks for reduced motion. Subclasses draw the
// shown value; a plain RollingValue hands it to its builder on every frame.
class RollingValue : public QWidget {
  Q_OBJECT

 public:
  using Builder = std::function<void(double shown)>;

  RollingValue(double value, int durationMs, Builder builder = {}, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return to; }
  // The text screen readers hear for a number; without one a plain RollingValue is silent, as what
  // its builder shows is heard where it is drawn. Subclasses that draw text have their own.
  void setTextOf(std::function<QString(double)> format);
  // What screen readers hear now: the text of the number the value glides to, not of each frame.
  QString spokenText() const;
  double shownValue() const { return shown; }
  bool isGliding() const { return ticker.isActive(); }
  int durationMs() const { return duration; }

 protected:
  // Called with every new shown value; the default calls the builder and repaints, or without a
  // builder repaints only when the value's text changes, so a glide between two close numbers draws
  // a few frames, not thirty a second.
  virtual void showValue(double value);
  // The text drawn and heard for `value`; empty for none.
  virtual QString textOf(double value) const;
  // Tells screen readers the text of the number now aimed at; subclasses call it when that text
  // changes for another reason than a new number.
  void announce();

 private:
  void _tick(std::chrono::milliseconds elapsed);

  int duration;
  Builder builder;
  std::function<QString(double)> format;
  QString drawnText;  // the text of the last value drawn
  double from = 0;
  double to = 0;
  double shown = 0;
  PacedTicker ticker;
};

// An amount of data in bytes as formatBytes text, gliding over 700 ms. With a line limit of one it
// never wraps; otherwise it wraps between words.
class AnimatedValue : public RollingValue {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 700;

  AnimatedValue(double bytes, TextStyle style, int maxLines = 1, QWidget* parent = nullptr);

  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString textOf(double value) const override;
  QFont _font() const;
  TextStyle style;
  int maxLines;
};

// A live rate as formatLiveSpeed text, gliding over 900 ms: the number at 36 px, bold, line height 1,
// then 6 px, then the unit in the small title style, semi-bold, in the text colour at 70 %, both on
// one baseline.
class SpeedText : public RollingValue {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 900;
  static constexpr double kNumberSize = 36;
  static constexpr int kUnitGap = 6;
  static constexpr double kUnitOpacity = 0.7;

  SpeedText(double bytesPerSecond, bool bits, QWidget* parent = nullptr);

  void setBits(bool value);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString textOf(double value) const override;
  QFont _numberFont() const;
  QFont _unitFont() const;
  bool bits;
};
