#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>

#include "engine/preferences_store.h"
#include "host/app/app_delegate.h"
#include "host/app/launch_request.h"
#include "host/app/main_menu.h"
#include "host/app/single_instance.h"
#include "tests/host/app/app_fixture.h"
#include "tests/support/event_loop.h"

using namespace std::chrono_literals;

namespace {

struct AppWindowTest : WindowFixture {
  void SetUp() override { WindowFixture::SetUp(); }

  // Starts the application around the window, as main does, and lets the launch run.
  AppDelegate* launch(bool atLogin, std::chrono::milliseconds grace = 200ms) {
    auto* delegate = new AppDelegate(*window, atLogin, grace);
    drainEvents();
    return delegate;
  }
};

}  // namespace

TEST(CloseOutcome, FollowsTheMeterAndItsTrayItem) {
  struct Case {
    bool exists, enabled, tray;
    CloseOutcome outcome;
  };
  for (const Case& c : std::vector<Case>{
           {false, false, false, CloseOutcome::quit},
           {true, false, true, CloseOutcome::quit},
           {true, false, false, CloseOutcome::quit},
           {true, true, true, CloseOutcome::trayOnly},
           {true, true, false, CloseOutcome::background},
       })
    EXPECT_EQ(AppWindow::closeOutcome(c.exists, c.enabled, c.tray), c.outcome) << c.exists << c.enabled << c.tray;
}

// The window system's close button, with the meter in each state.
TEST_F(AppWindowTest, ClosingTheWindowLeavesTheTrayOrQuits) {
  struct Case {
    bool meter, enabled, tray;
    bool visibleAfter, minimizedAfter;
    ActivationPolicy policy;
  };
  for (const Case& c : std::vector<Case>{
           {true, true, true, false, false, ActivationPolicy::accessory},
           {true, false, true, false, false, ActivationPolicy::regular},
           {false, false, false, false, false, ActivationPolicy::regular},
           {true, true, false, true, true, ActivationPolicy::regular},
       }) {
    SCOPED_TRACE(testing::Message() << c.meter << c.enabled << c.tray);
    enabled = c.enabled;
    trayVisible = c.tray;
    c.meter ? installMeter() : AppMeter::reset();
    std::unique_ptr<AppDelegate> delegate(launch(false));
    ASSERT_TRUE(window->isVisible());
    // The test program runs no main event loop (exec), so a quit after the last window closed does
    // not end it; the policy left behind says whether the program would end.
    window->windowHandle()->close();
    drainEvents();
    EXPECT_EQ(window->isVisible(), c.visibleAfter);
    EXPECT_EQ(window->isMinimized(), c.minimizedAfter);
    EXPECT_EQ(AppWindow::activationPolicy(), c.policy);
    window->showNormal();
    window->hide();
  }
}

// With no panel item to come back through, the window closes and Tavelin says once where it went;
// where it cannot say so, the window is minimized instead and the next close tries again.
TEST_F(AppWindowTest, ClosingWithNoPanelItemSaysOnceThatTavelinKeepsMeasuring) {
  trayVisible = false;
  int told = 0;
  AppWindow::resetBackgroundNotice();
  AppWindow::tellInBackground = [&told] { ++told; };
  std::unique_ptr<AppDelegate> delegate(launch(false));
  for (int close = 0; close < 2; ++close) {
    AppWindow::show();
    window->windowHandle()->close();
    drainEvents();
    EXPECT_FALSE(window->isVisible()) << close;
    EXPECT_EQ(AppWindow::activationPolicy(), ActivationPolicy::accessory) << "keeps running after the close";
  }
  EXPECT_EQ(told, 1);

  AppWindow::backgroundNoticeFailed();
  EXPECT_TRUE(window->isMinimized());
  EXPECT_EQ(AppWindow::activationPolicy(), ActivationPolicy::regular);
  window->showNormal();
  window->windowHandle()->close();
  drainEvents();
  EXPECT_EQ(told, 2);
  AppWindow::tellInBackground = nullptr;
}

// Quitting closes the window even where a user's close would only minimize it; otherwise a quit
// from the tray or a termination signal would be refused.
TEST_F(AppWindowTest, QuittingClosesTheWindowWhateverTheMeter) {
  trayVisible = false;
  std::unique_ptr<AppDelegate> delegate(launch(false));
  ASSERT_TRUE(window->isVisible());
  QEvent quit(QEvent::Quit);
  QCoreApplication::sendEvent(qApp, &quit);
  EXPECT_FALSE(window->isVisible());

  // Once the quit is over, a user's close is decided again.
  drainEvents();
  AppWindow::show();
  window->close();
  EXPECT_TRUE(window->isMinimized());
}

// "Close Window" decides the same way as the close button.
TEST_F(AppWindowTest, CloseWindowCommandKeepsTheTrayItem) {
  std::unique_ptr<AppDelegate> delegate(launch(false));
  QAction* close = nullptr;
  for (QAction* top : window->menuBar()->actions())
    for (QAction* item : top->menu()->actions())
      if (item->text() == "Close Window") close = item;
  ASSERT_NE(close, nullptr);
  close->trigger();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(AppWindow::activationPolicy(), ActivationPolicy::accessory);

  // Back from the tray ("Open Tavelin") and from a second launch of the program.
  AppWindow::show();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(AppWindow::activationPolicy(), ActivationPolicy::regular);
  window->hide();
  AppDelegate::reopen();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(AppWindowTest, LoginLaunchStaysInTheTrayWhileItShows) {
  struct Case {
    bool atLogin, enabled, trayVisible;
    bool visibleAtOnce, visibleAfterGrace;
  };
  for (const Case& c : std::vector<Case>{
           {true, true, true, false, false},  // tray only
           {true, true, false, false, true},  // no tray to live in: the window shows after the grace
           {true, false, false, true, true},  // meter off: the usual start
           {false, true, true, true, true},   // not at login: the usual start
       }) {
    SCOPED_TRACE(testing::Message() << c.atLogin << c.enabled << c.trayVisible);
    enabled = c.enabled;
    trayVisible = c.trayVisible;
    window->hide();
    std::unique_ptr<AppDelegate> delegate(launch(c.atLogin, 300ms));
    EXPECT_EQ(window->isVisible(), c.visibleAtOnce);
    if (!c.visibleAtOnce) {
      EXPECT_EQ(AppWindow::activationPolicy(), ActivationPolicy::accessory);
    }
    drainEvents(500);
    EXPECT_EQ(window->isVisible(), c.visibleAfterGrace);
  }
}

// The tray item that was not there at first may appear before the grace ends.
TEST_F(AppWindowTest, LoginLaunchChecksTheTrayWhenTheGraceEnds) {
  trayVisible = false;
  std::unique_ptr<AppDelegate> delegate(launch(true, 300ms));
  trayVisible = true;
  drainEvents(500);
  EXPECT_FALSE(window->isVisible());
}

TEST(LaunchRequest, ReadsTheLaunchArguments) {
  struct Case {
    QStringList args;
    LaunchRequest request;
  };
  for (const Case& c : std::vector<Case>{
           {{"Tavelin"}, {}},
           {{"Tavelin", "--opened-at-login"}, {true, ""}},
           {{"Tavelin", "--action", "DataUsage"}, {false, "DataUsage"}},
           {{"Tavelin", "--action"}, {}},
           {{"Tavelin", "--unknown", "--opened-at-login", "--action", "RunSpeedTest"}, {true, "RunSpeedTest"}},
       }) {
    const LaunchRequest parsed = LaunchRequest::parse(c.args);
    EXPECT_EQ(parsed, c.request) << c.args.join(' ').toStdString();
    EXPECT_EQ(LaunchRequest::decode(parsed.encode()), parsed);
  }
}

TEST(SingleInstance, LaterStartsHandTheirRequestToTheRunningOne) {
  using Start = SingleInstance::Start;
  QTemporaryDir dir;
  const QString name = QString("tavelin-test-%1").arg(QCoreApplication::applicationPid());
  const QString lock = dir.filePath("config/host.json.lock");
  EXPECT_FALSE(SingleInstance::handOver(name, {}, 300));

  std::vector<LaunchRequest> requests;
  SingleInstance running(name, lock);
  ASSERT_EQ(running.start(
                {}, [&](const LaunchRequest& r) { requests.push_back(r); }, 0ms),
            Start::primary);

  // A later start blocks, as a second process would; the running one answers from another thread.
  std::atomic<bool> done = false;
  Start later = Start::primary;
  std::thread second([&] {
    later = SingleInstance(name, lock).start({false, "DataUsage"}, {}, 0ms);
    done = true;
  });
  runUntil([&] { return done.load(); });
  second.join();
  EXPECT_EQ(later, Start::handedOver);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].action, "DataUsage");
}

// A program that holds the lock but has not taken the name yet (it is still starting) is waited for,
// then given up on: never a second program that runs beside it.
TEST(SingleInstance, AStartThatHoldsTheLockButDoesNotAnswerIsNotJoined) {
  QTemporaryDir dir;
  const QString name = QString("tavelin-test-quiet-%1").arg(QCoreApplication::applicationPid());
  const QString lock = dir.filePath("host.json.lock");
  const int held = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(SingleInstance(name, lock).start({}, {}, 300ms), SingleInstance::Start::noAnswer);
  ::close(held);
  SingleInstance after(name, lock);
  EXPECT_EQ(after.start({}, {}, 0ms), SingleInstance::Start::primary) << "the lock ends with its holder";
}
