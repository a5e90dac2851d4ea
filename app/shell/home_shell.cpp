/*
 * Hosts the screens with one of three navigations beside or below them, and routes picks, keys and
 * host commands to the same selection path. _select moves the stack first, then the navigations
 * and the badges. Start-up runs as coroutines once the event loop turns: settings are synced, the
 * meter starts while the notification question is asked, and an update check runs alongside. Since
 * the shell can be destroyed during an await, its coroutines hold a QPointer to it and test that
 * before they touch its members again.
 */
#include "app/shell/home_shell.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "app/controller_scope.h"
#include "app/core/error_hooks.h"
#include "app/core/meter_channel.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/layout.h"
#include "app/core/update_checker.h"
#include "app/elements/dialog_frame.h"
#include "app/elements/pushed_page.h"
#include "app/features/history/history_screen.h"
#include "app/features/live/live_controller.h"
#include "app/features/live/live_screen.h"
#include "app/features/onboarding/notification_permission_screen.h"
#include "app/features/settings/settings_screen.h"
#include "app/features/speedtest/speed_test_controller.h"
#include "app/features/speedtest/speed_test_screen.h"
#include "app/features/usage/usage_screen.h"
#include "app/shell/navigation.h"
#include "app/shell/screen_placeholder.h"
#include "app/shell/side_bar.h"

namespace {

// Lies outside the destination indexes 0 to 4, so that one int can stand for a screen, the test
// or, as -1, nothing.
constexpr int kRunTestKey = 100;

bool offersUpdate(const UpdateChecker& updates) { return updates.status() == UpdateStatus::available; }

bool measuring(const SpeedTestController& test) {
  const TestPhase phase = test.phase();
  return phase == TestPhase::latency || phase == TestPhase::download || phase == TestPhase::upload;
}

// The live controller may be gone by the time the meter answers: the App can close meanwhile.
QCoro::Task<> startMeterAndRefresh(QPointer<LiveController> live) {
  co_await MeterChannel::start();
  if (live) co_await live->refreshUsage();
}

}  // namespace

QWidget* HomeShell::makeAppScreen(int index, QWidget* parent) {
  if (index == 0) return new LiveScreen(parent);
  if (index == kSpeedTestIndex) return new SpeedTestScreen(parent);
  if (index == kSettingsIndex) return new SettingsScreen(parent);
  if (index == kHistoryIndex) return new HistoryScreen(parent);
  if (index == kUsageIndex) return new UsageScreen(parent);
  const Destination& destination = destinations()[size_t(index)];
  return new ScreenPlaceholder(destination.title, destination.icon, parent);
}

HomeShell::HomeShell(QWidget* parent, FadeIndexedStack::ScreenFactory makeScreen)
    : QWidget(parent),
      sideBar(new SideBar(this)),
      rail(new NavRail(this)),
      bar(new BottomNavBar(this)),
      stack(new FadeIndexedStack(makeScreen ? std::move(makeScreen) : &HomeShell::makeAppScreen, this)) {
  setObjectName(QStringLiteral("home-shell"));
  setFocusPolicy(Qt::StrongFocus);
  for (Navigation* nav : _navigations()) connect(nav, &Navigation::picked, this, &HomeShell::_select);
  testRunning = select<SpeedTestController>(this, measuring, [this] {
    testRunning = measuring(read<SpeedTestController>(this));
    _updateBadges();
  });
  updateOffered = select<UpdateChecker>(this, offersUpdate, [this] {
    updateOffered = offersUpdate(read<UpdateChecker>(this));
    _updateBadges();
  });
  MeterChannel::setCommandReceiver([this](const QString& name, std::int64_t arg) { _onMenuCommand(name, arg); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) ErrorHooks::spawn(_ensureNotifications());
  });
  // The stack has no selection yet, so the first screen is made here and appears without a fade.
  _select(0);
  _layout();
  // Once the App has started, whether or not its window is shown: a start at login may stay in the
  // tray, and the meter must run all the same.
  QTimer::singleShot(0, this, [this] { ErrorHooks::spawn(_bootMeter()); });
}

// The receiver captures this and is held outside the shell, so it must go before the shell does.
HomeShell::~HomeShell() { MeterChannel::setCommandReceiver(nullptr); }

std::array<Navigation*, 3> HomeShell::_navigations() const { return {sideBar, rail, bar}; }

Navigation* HomeShell::navigation() const {
  switch (kind) {
    case NavKind::sidebar:
      return sideBar;
    case NavKind::rail:
      return rail;
    case NavKind::bar:
      break;
  }
  return bar;
}

void HomeShell::_select(int index) {
  stack->setIndex(index);
  for (Navigation* nav : _navigations()) nav->setSelected(index);
  _updateBadges();
}

void HomeShell::_runTest() {
  // Selecting first makes the screen if need be, so that start() below has one to work with. While
  // a test is busy, the command just brings its page to the front.
  _select(kSpeedTestIndex);
  SpeedTestController& test = read<SpeedTestController>(this);
  if (test.busy()) return;
  ErrorHooks::spawn(SpeedTestScreen::start(stack->screen(kSpeedTestIndex)));
}

void HomeShell::_onMenuCommand(const QString& name, std::int64_t arg) {
  // A command that comes while a popup or dialog is open is dropped, not kept for later. Otherwise
  // pushed pages close first, so that they do not cover the selected screen.
  if (_popupOpen()) return;
  PushedPage::closeAll(this);
  if (name == QLatin1String("page"))
    _select(int(std::clamp<std::int64_t>(arg, 0, kDestinationCount - 1)));
  else if (name == QLatin1String("runTest"))
    _runTest();
  else if (name == QLatin1String("settings"))
    _select(kSettingsIndex);
  else if (name == QLatin1String("checkUpdates")) {
    _select(kSettingsIndex);
    ErrorHooks::spawn(read<UpdateChecker>(this).check());
  }
}

bool HomeShell::_popupOpen() const {
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
  // Dialog frames are children of the window and are looked for apart from Qt's own popups and
  // modal windows. The search finds hidden ones too, hence the visibility test.
  const QList<DialogFrame*> dialogs = window()->findChildren<DialogFrame*>();
  return std::any_of(dialogs.begin(), dialogs.end(), [](const DialogFrame* d) { return d->isVisible(); });
}

void HomeShell::_updateBadges() {
  shownBadges = {};
  // This badge depends on the selected screen as well as on the test, which is why _select calls
  // this method after the stack has moved.
  shownBadges[kSpeedTestIndex] = testRunning && selectedIndex() != kSpeedTestIndex;
  shownBadges[kSettingsIndex] = updateOffered;
  for (Navigation* nav : _navigations()) nav->setBadges(shownBadges);
}

QCoro::Task<> HomeShell::_bootMeter() {
  QPointer<HomeShell> self(this);
  // A QCoro task runs as soon as it is called, so the check proceeds while the meter starts; the
  // await further down only waits for its end.
  QCoro::Task<> dueCheck = read<UpdateChecker>(this).checkIfDue();
  co_await _startMeter();
  co_await std::move(dueCheck);
  if (self) emit booted();
}

QCoro::Task<> HomeShell::_startMeter() {
  QPointer<HomeShell> self(this);
  SettingsController& settings = read<SettingsController>(this);
  LiveController& live = read<LiveController>(this);
  co_await settings.syncNative();
  if (!self || !settings.meterEnabled()) co_return;
  // Begins at once and is awaited last, so that an unanswered notification question does not hold
  // up the meter.
  QCoro::Task<> meterStart = startMeterAndRefresh(&live);
  settings.setOnboarded();
  co_await _ensureNotifications();
  co_await std::move(meterStart);
}

QCoro::Task<> HomeShell::_ensureNotifications() {
  // The application can become active again while the question is still open; the flag keeps that
  // from asking twice. It is a member, so after the await it is cleared only if the shell still
  // exists.
  if (askingNotifications || !read<SettingsController>(this).meterEnabled()) co_return;
  QPointer<HomeShell> self(this);
  LiveController& live = read<LiveController>(this);
  askingNotifications = true;
  co_await NotificationPermissionScreen::showIfNeeded();
  if (!self) co_return;
  askingNotifications = false;
  co_await live.refreshUsage();
}

int HomeShell::_shortcutTarget(const QKeyEvent* event) {
  // Digits on the keypad count too. Ctrl+3 gives 2 and Ctrl+R gives 100, while Ctrl+Shift+3 gives
  // -1 because the remaining modifiers must match exactly.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::ControlModifier && modifiers != Qt::MetaModifier) return -1;
  if (event->key() >= Qt::Key_1 && event->key() < Qt::Key_1 + kDestinationCount) return event->key() - Qt::Key_1;
  if (event->key() == Qt::Key_R) return kRunTestKey;
  return -1;
}

bool HomeShell::event(QEvent* event) {
  // The same keys are the window menu's shortcuts; taking them here while the shell has focus keeps
  // them from being ambiguous and lets held keys repeat.
  if (event->type() == QEvent::ShortcutOverride && _shortcutTarget(static_cast<QKeyEvent*>(event)) >= 0) {
    // Once the override is accepted, Qt delivers the key as an ordinary press, which keyPressEvent
    // handles.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void HomeShell::keyPressEvent(QKeyEvent* event) {
  const int target = _shortcutTarget(event);
  if (target == kRunTestKey)
    _runTest();
  else if (target >= 0)
    _select(target);
  else
    return QWidget::keyPressEvent(event);
  event->accept();
}

void HomeShell::resizeEvent(QResizeEvent*) { _layout(); }

void HomeShell::_layout() {
  kind = isWideLayout(this) ? NavKind::sidebar : usesNavRail(this) ? NavKind::rail : NavKind::bar;
  sideBar->setVisible(kind == NavKind::sidebar);
  rail->setVisible(kind == NavKind::rail);
  bar->setVisible(kind == NavKind::bar);
  const int top = kTitleBarStrip;
  const int below = height() - top;
  switch (kind) {
    case NavKind::sidebar: {
      sideBar->setGeometry(0, top, SideBar::kWidth, below);
      const int room = width() - SideBar::kWidth;
      const int content = std::min(room, kMaxContentWidth);
      stack->setGeometry(SideBar::kWidth + (room - content) / 2, top, content, below);
      break;
    }
    case NavKind::rail:
      rail->setGeometry(0, top, NavRail::kWidth, below);
      stack->setGeometry(NavRail::kWidth, top, width() - NavRail::kWidth, below);
      break;
    case NavKind::bar: {
      const int barHeight = bar->sizeHint().height();
      bar->setGeometry(0, height() - barHeight, width(), barHeight);
      // With a height of 800, a strip of 30 and a bar of 60, the stack is 710 high and ends at
      // 740, where the bar begins.
      stack->setGeometry(0, top, width(), below - barHeight);
      break;
    }
  }
}

void HomeShell::paintEvent(QPaintEvent*) {
  // The first paint takes the focus so that the shell's keys work at once; later paints must not,
  // or they would take it from a control in use.
  if (painted) return;
  painted = true;
  setFocus(Qt::OtherFocusReason);
}
