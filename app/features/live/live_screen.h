#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "app/elements/entrance.h"

class HeroCard;
class MeterCard;
class Pill;
class QScrollArea;
class QVBoxLayout;
class RefreshButton;
class SectionTitle;
class SessionCard;
class TodayTotal;
class PlanCard;
class UsageTile;

// The live page: the current rates over a graph of the last minute, today's usage, this session's
// peaks and bytes, and the menu-bar meter's switch. It shows what LiveController and
// SettingsController hold, found through the controller scope of its parent, and follows their
// changes only while it is the page in front: the shell mutes the other pages' animations
// (FramePacing::setSubtreeMuted on the screen), and a muted screen catches up when it is unmuted.
// Values are updated in place; the pieces are laid out anew only when the page switches between
// its narrow list and its wide two columns.
class LiveScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kNarrowGraphHeight = 130;
  static constexpr double kWideGraphShare = 0.36;  // of the window's height
  static constexpr int kWideGraphMin = 110;
  static constexpr int kWideGraphMax = 300;
  static constexpr int kColumnGap = 24;
  static constexpr int kLeftColumn = 7;  // : kRightColumn of the width
  static constexpr int kRightColumn = 4;
  static constexpr int kSectionGap = 16;
  static constexpr int kTileGap = 12;
  // How far the wheel must pull past the top of the narrow list to refresh: three notches.
  static constexpr int kPullToRefresh = 3 * 120;

  explicit LiveScreen(QWidget* parent);

  bool isWide() const { return wide; }
  // The graph's height for the window's size and the current layout.
  int graphHeight() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool _fitsWide() const;
  void _arrange(bool wideLayout);
  QList<QWidget*> _pieces() const;
  // Fill the page's layout; each returns the top-level pieces in page order.
  QList<QWidget*> _narrowSections();
  QList<QWidget*> _wideSections();
  void _onChange();
  // Shows every value the controllers hold now.
  void _refresh();
  QCoro::Task<> _setMeter(bool on);
  QCoro::Task<> _refreshUsage();

  QScrollArea* scroll;
  QWidget* header;
  Pill* pill;
  RefreshButton* refreshButton;
  HeroCard* hero;
  SectionTitle* todayHeading;
  SectionTitle* sessionHeading;
  UsageTile* hotspotTile;
  UsageTile* wifiTile;
  SessionCard* session;
  MeterCard* meter;
  TodayTotal* todayCard;
  PlanCard* planCard;
  QVBoxLayout* pageLayout = nullptr;
  QList<QWidget*> sections;  // the page's top-level pieces, in page order
  Entrance entrance;
  int pulled = 0;  // wheel travel past the top of the list, in eighths of a degree
  bool wide = false;
  bool entered = false;
};
