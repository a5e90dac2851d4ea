#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPropertyAnimation>
#include <QWidget>

#include "app/elements/entrance.h"
#include "app/features/speedtest/speed_test_controller.h"

class RoundedActionButton;
class MetricStrip;
class PhaseCard;
class Pill;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RecentTests;
class Reveal;
class TestRing;
class ValueSwitcher;

// The speed test page: the ring with the phase in its middle, a header with the network and the
// serving data centre, a card that follows the phase (the last result, the live graph, the error),
// the four measurements, and after a test the buttons and quality badges. It follows the
// SpeedTestController, the results history, the test unit and the live network type through the
// controller scope, and updates in place what a change touched: a transfer tick moves the ring, the
// numbers and the graph, and nothing is laid out anew. The pieces are rearranged only when the page
// turns between its wide two columns and its narrow column, or a narrow page fails or recovers.
// Hidden pages are muted by the shell; a muted page catches up when it is shown again.
class SpeedTestScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderGapWide = 28;
  static constexpr int kHeaderGapNarrow = 20;
  static constexpr int kColumnGap = 32;
  static constexpr int kLeftColumn = 5;  // : kRightColumn of the width
  static constexpr int kRightColumn = 6;
  static constexpr int kSectionGap = 16;
  static constexpr int kCardGap = 12;
  static constexpr int kServerFadeMs = 300;
  static constexpr int kBottomFadeMs = 350;
  static constexpr int kScrollUpMs = 400;
  static inline const QString idleServer = QStringLiteral("Cloudflare global network");

  explicit SpeedTestScreen(QWidget* parent);

  // The one way a user action starts a test (GO, "Test again", "Try again", the run-test command):
  // through SpeedTestLaunch, with the controllers of `context`'s scope.
  static QCoro::Task<> start(QWidget* context);

  // The ring's side for a page `width` × `height` with `padding` horizontal padding in all.
  static double ringSide(bool wide, double width, double height, double padding);

  bool isWide() const { return wide; }
  TestRing* ring() const { return testRing; }
  QString serverText() const;
  QString networkText() const;
  MetricStrip* metrics() const { return strip; }
  PhaseCard* phaseCard() const { return card; }
  RecentTests* recentTests() const { return recent; }
  // What the bottom control shows now: nothing, Cancel, the done footer or Try again.
  QWidget* bottomControl() const;
  Reveal* doneActions() const { return actions; }
  QScrollArea* scrollArea() const { return scroll; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool _fitsWide() const;
  void _arrange();
  QList<QWidget*> _pieces() const;
  void _narrowSections();
  void _wideSections();
  void _sizeRing();
  void _onChange();
  void _refresh();
  void _showHeader(const SpeedTestController& test);
  void _showBottom(const SpeedTestController& test);
  void _scrollToTop();
  void _start();
  void _share(QWidget* anchor);

  QScrollArea* scroll;
  QWidget* header;
  Pill* pill;
  ValueSwitcher* server;
  TestRing* testRing;
  Reveal* actions;
  ValueSwitcher* bottom;
  MetricStrip* strip;
  PhaseCard* card;
  RecentTests* recent;
  QVBoxLayout* pageLayout = nullptr;
  QList<QWidget*> sections;
  Entrance entrance;
  QPropertyAnimation scrollUp;
  std::optional<TestPhase> seenPhase;  // at the last redraw
  bool wide = false;
  bool arrangedFailed = false;  // the narrow page holds "Try again" under the ring
  bool entered = false;
};
