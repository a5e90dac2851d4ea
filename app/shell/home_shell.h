#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "app/shell/destinations.h"
#include "app/shell/fade_indexed_stack.h"

class BottomNavBar;
class NavRail;
class Navigation;
class SideBar;

// The App's one page: the five screens with a navigation that suits the window's size (a sidebar when
// the window is wide, a rail from 600 wide, else a bottom bar), the keyboard shortcuts, the commands of
// the host's menus, and, once the App has started (shown or not), the start of the host's meter. Every
// layout keeps the top 28 pixels free for the window's title bar.
class HomeShell : public QWidget {
  Q_OBJECT

 public:
  enum class NavKind { sidebar, rail, bar };
  static constexpr int kTitleBarStrip = 28;
  static constexpr int kMaxContentWidth = 1240;

  // `makeScreen` makes the screen of a destination; by default the App's screens.
  explicit HomeShell(QWidget* parent = nullptr, FadeIndexedStack::ScreenFactory makeScreen = {});
  ~HomeShell() override;

  int selectedIndex() const { return stack->index(); }
  NavKind navKind() const { return kind; }
  Navigation* navigation() const;
  FadeIndexedStack* screens() const { return stack; }
  // Whether each destination's icon carries the badge dot.
  std::array<bool, kDestinationCount> badges() const { return shownBadges; }

  void _select(int index);
  // Shows the speed test and starts one unless one is running.
  void _runTest();
  void _onMenuCommand(const QString& name, std::int64_t arg);
  QCoro::Task<> _bootMeter();
  QCoro::Task<> _ensureNotifications();

  // The screens the App has; those not built yet are placeholders with their title.
  static QWidget* makeAppScreen(int index, QWidget* parent);

 signals:
  // `_bootMeter` has run to its end.
  void booted();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // All three are kept; only the one that suits the window is shown.
  std::array<Navigation*, 3> _navigations() const;
  void _layout();
  void _updateBadges();
  bool _popupOpen() const;
  // The destination a key selects (-1 for none), or kRunTestKey.
  static int _shortcutTarget(const QKeyEvent* event);
  QCoro::Task<> _startMeter();

  NavKind kind = NavKind::sidebar;
  SideBar* sideBar;
  NavRail* rail;
  BottomNavBar* bar;
  FadeIndexedStack* stack;
  bool testRunning = false;
  bool updateOffered = false;
  std::array<bool, kDestinationCount> shownBadges{};
  bool painted = false;
  bool askingNotifications = false;
};
