#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/core/frame_pacing.h"
#include "app/core/test_unit.h"
#include "app/data/speed_test_result.h"
#include "app/elements/glass_card.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class HistoryController;

// The history screen's pieces besides the tiles.

// The means over every stored result: "Averages · N tests", then download, upload and ping as three
// stat tiles side by side when their values and labels fit a third of the card at 85 % of the user's
// text scale or more, else as stacked rows.
class Averages : public GlassCard {
  Q_OBJECT

 public:
  static constexpr double kTilesFrom = 0.85;  // of the user's scale
  static constexpr int kRowGap = 10;
  static constexpr int kCircle = 36;

  explicit Averages(QWidget* parent = nullptr);

  void setValues(const HistoryController& history, TestUnit unit);
  QString header() const;
  bool showsTiles() const { return tiles; }
  // Whether values and labels fitted into a card `width` wide at `userScale` are drawn as tiles.
  static bool fitsTiles(const QFont& font, double userScale, const QStringList& values, const QStringList& labels,
                        double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _build();

  QLabel* title;
  QWidget* items = nullptr;
  QStringList values;
  bool tiles = true;
  bool built = false;
};

// The page without results: a pulsing clock in an accent circle, "No tests yet" and where results go.
class Empty : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIcon = 56;
  static constexpr int kPulseMs = 1600;  // each way
  static constexpr double kLow = 0.95;
  static constexpr double kHigh = 1.05;

  explicit Empty(QWidget* parent = nullptr);

  // The pulse's size factor after `elapsedMs` of pulsing.
  static double pulseAt(double elapsedMs);
  QWidget* pulse() const { return pulsing; }

 private:
  QWidget* pulsing;
};

// The details pane's actions at its right edge: side by side while they fit its width, else one under
// the other, so that they never make the pane wider than its column.
class PaneActions : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGap = 8;

  explicit PaneActions(QWidget* parent = nullptr);

  // Shows `buttons` in their order instead of the ones shown; those go once the event loop is free,
  // since one of them may be the button being pressed.
  void setButtons(const QList<QWidget*>& buttons);
  bool hasButtons() const { return !shown.isEmpty(); }
  bool isStacked() const { return stacked; }
  // As narrow as the widest button: stacked, they need no more.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _arrange();

  QBoxLayout* row;
  QList<QWidget*> shown;
  bool stacked = false;
};

// A modal sheet rising from the bottom of the App with a result's details and a filled "Share result";
// it scrolls when the window is short. Escape or a click above it closes it. Like every modal layer of
// the App it keeps the keyboard: Tab cycles through its own controls, never the page behind it.
class DetailsSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 640;
  static constexpr int kTopRadius = 28;

  DetailsSheet(QWidget* context, const SpeedTestResult& result, TestUnit unit);

  QWidget* sheet() const { return body; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void _place();

  QWidget* body;
  QPointer<QWidget> previousFocus;
};
