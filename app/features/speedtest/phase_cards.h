#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/test_unit.h"
#include "app/data/speed_test_result.h"
#include "app/elements/glass_card.h"
#include "app/features/speedtest/speed_test_controller.h"

class AppIcon;
class AreaChart;
class OneLineText;
class QLabel;
class QStackedLayout;
class ValueSwitcher;

// A coloured dot and a label naming the graph's series.
class Legend : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDot = 8;
  static constexpr int kGap = 6;

  explicit Legend(QWidget* parent = nullptr);

  void setSeries(const QString& label, const QColor& colour);
  QString label() const { return text; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font() const;
  QString text;
  QColor colour;
};

// A small chart of rate samples over a fixed height, or a centred muted text while there is too
// little to draw.
class SampleGraph : public QWidget {
  Q_OBJECT

 public:
  SampleGraph(int height, qsizetype minimumSamples, QWidget* parent = nullptr);

  void showSamples(const QList<double>& samples, const QColor& colour, const QString& placeholder);
  bool isDrawing() const;
  QString placeholder() const;
  AreaChart* chart() const { return graph; }

 private:
  qsizetype minimumSamples;
  QStackedLayout* pages;
  AreaChart* graph;
  QLabel* waiting;
};

// One direction of a finished test in the graph card: arrow, label and value over its samples.
class ResultHalf : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGraphHeight = 64;
  static constexpr qsizetype kMinimumSamples = 4;

  ResultHalf(const QString& icon, const QString& label, QWidget* parent = nullptr);

  void showResult(const QList<double>& samples, std::optional<double> mbps, TestUnit unit, const QColor& colour);
  QString value() const;
  SampleGraph* graph() const { return samples; }

 private:
  AppIcon* arrow;
  QLabel* valueText;
  SampleGraph* samples;
};

// The live graph of a running test, and both graphs with the final rates once it is done.
class GraphCard : public GlassCard {
  Q_OBJECT

 public:
  static constexpr int kGraphHeight = 90;

  explicit GraphCard(QWidget* parent = nullptr);

  void showValues(const SpeedTestController& controller, TestUnit unit);

  bool isDone() const;
  Legend* legend() const { return legendWidget; }
  SampleGraph* liveGraph() const { return live; }
  ResultHalf* downloadHalf() const { return down; }
  ResultHalf* uploadHalf() const { return up; }

 private:
  QStackedLayout* pages;
  Legend* legendWidget;
  SampleGraph* live;
  ResultHalf* down;
  ResultHalf* up;
};

// Why the test failed, beside a warning sign; it shakes once as it appears.
class ErrorCard : public GlassCard {
  Q_OBJECT

 public:
  static constexpr double kShakeAmplitude = 4;
  static constexpr double kShakesPerSecond = 3;
  static constexpr int kShakeMs = 500;
  static constexpr QMargins kPadding{18, 16, 18, 16};

  explicit ErrorCard(const QString& message, QWidget* parent = nullptr);

  QString message() const;
  bool isShaking() const { return shake.state() == QAbstractAnimation::Running; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* text;
  AppIcon* icon;
  QVariantAnimation shake;
  bool shaken = false;
};

// The newest stored result in one line (narrow idle page), or what a test measures while there is none.
class LastResult : public QWidget {
  Q_OBJECT

 public:
  static inline const QString explanation =
      QStringLiteral("Measures ping, jitter, download and upload using Cloudflare\u2019s global network");

  explicit LastResult(QWidget* parent = nullptr);

  void showResult(const std::optional<SpeedTestResult>& newest, TestUnit unit);
  bool hasResult() const;
  QString when() const;
  QString speeds() const;

  static QString whenText(const SpeedTestResult& result);

 private:
  QStackedLayout* pages;
  QLabel* empty;
  QLabel* whenLine;
  QLabel* downText;
  QLabel* upText;
};

// The card below the ring, which changes with the phase: the last result while idle, the graphs while
// measuring and when done, the error after a failure. A change cross-fades over 400 ms while the
// card's area glides to its new height, its top kept in place.
class PhaseCard : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { lastResult, graph, error };
  static constexpr int kChangeMs = 400;

  explicit PhaseCard(QWidget* parent = nullptr);

  // The controller's state; the newest stored result matters only while idle.
  void showValues(const SpeedTestController& controller, TestUnit unit, const std::optional<SpeedTestResult>& newest);

  std::optional<Kind> kind() const;
  QWidget* current() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int _naturalHeight(int width) const;
  void _place();

  ValueSwitcher* switcher;
  QVariantAnimation resize;  // 0..1 from the height before a change to the new content's height
  int resizeFrom = 0;
};
