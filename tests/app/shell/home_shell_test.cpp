/*
 * Drives the home shell over a fake host and checks what its user and the host can see: the kind
 * of navigation, the selected screen, the badges and the calls that reach the host. Input comes as
 * window sizes, key events or host commands sent through the channel. The fixture's controllers
 * are real, so starting a speed test shows up as a getNetworkType call, and booting as setConfig
 * and, with the meter on, startMeter. Preferences and the release to be found must be set before
 * the shell is made if they are to count at boot.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/core/error_hooks.h"
#include "app/core/frame_pacing.h"
#include "app/elements/app_dialog.h"
#include "app/elements/dialog_frame.h"
#include "app/elements/pushed_page.h"
#include "app/shell/navigation.h"
#include "app/shell/side_bar.h"
#include "tests/app/shell/shell_fixture.h"

using engine::Map;
using NavKind = HomeShell::NavKind;

namespace {

struct ShellTest : ::testing::Test, ShellFixture {
  // Sends a command from the host's side and requires a successful reply, even for commands that
  // the shell ignores or does not know. A failed assertion leaves just this helper, not the test
  // that called it.
  void command(const std::string& name, std::int64_t arg = 0) {
    auto reply = host.callApp("command", Map{{"name", name}, {"arg", arg}});
    ASSERT_TRUE(reply && reply->isSuccess());
  }
  void waitForBoot() {
    // Connected on the first call, so call this straight after making the shell: a signal emitted
    // earlier would go unnoticed and the wait would fail.
    if (!booted) QObject::connect(shell, &HomeShell::booted, [this] { booted = true; });
    ASSERT_TRUE(runUntil([this] { return booted; }));
  }
  // Answers "getNetworkType" never, so that a started test stays busy asking for it.
  void holdNetworkType() {
    host.answers["getNetworkType"] = [this](const engine::Value&, const engine::MethodResult& result) {
      // Kept without being used, so the call stays open for the whole test.
      held.push_back(result);
    };
  }
  bool booted = false;
  std::vector<engine::MethodResult> held;
};

}  // namespace

TEST_F(ShellTest, TheNavigationFollowsTheWindowSizeAndKeepsTheTitleBarStripFree) {
  struct Case {
    QSize window;
    NavKind kind;
  };
  // The sizes sit on both sides of each limit: 900 × 540 still gets the sidebar, one pixel less in
  // width or height gives the rail, 600 is wide enough for the rail and 599 gets the bar.
  const Case cases[] = {{{1120, 760}, NavKind::sidebar}, {{899, 700}, NavKind::rail}, {{900, 540}, NavKind::sidebar},
                        {{900, 539}, NavKind::rail},     {{600, 700}, NavKind::rail}, {{599, 700}, NavKind::bar},
                        {{420, 760}, NavKind::bar}};
  show({1120, 760});
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 × %2").arg(c.window.width()).arg(c.window.height()).toStdString());
    window->resize(c.window);
    // The layout passes the new size on while events run, so the navigation is checked once the
    // shell has caught up with the window.
    ASSERT_TRUE(runUntil([&] { return shell->size() == c.window; }));
    EXPECT_EQ(shell->navKind(), c.kind);
    EXPECT_TRUE(shell->navigation()->isVisible());
    EXPECT_EQ(shell->screens()->y(), HomeShell::kTitleBarStrip);
    EXPECT_EQ(shell->navigation()->y() >= HomeShell::kTitleBarStrip, true);
  }
}

TEST_F(ShellTest, WideContentIsLimitedAndCentredBesideTheSidebar) {
  show({1800, 900});
  const QRect content = shell->screens()->geometry();
  EXPECT_EQ(content.width(), HomeShell::kMaxContentWidth);
  // QRect::right() is the last column inside the rectangle, hence the extra 1: the free space
  // right of the content must equal the gap between sidebar and content.
  EXPECT_EQ(content.left() - SideBar::kWidth, 1800 - content.right() - 1);
}

TEST_F(ShellTest, HostCommandsSelectTheirScreenWithPageClampedToTheDestinations) {
  struct Case {
    std::string name;
    std::int64_t arg;
    int selected;
  };
  // With five destinations, page 7 ends at index 4 and page -1 at 0. The cases share one shell, so
  // their order matters: page 3 leaves the settings so that checkUpdates has to bring them back,
  // and the unknown command must then leave 4 selected.
  const Case cases[] = {{"page", 2, 2}, {"page", 7, 4},         {"page", -1, 0},        {"settings", 0, 4},
                        {"page", 3, 3}, {"checkUpdates", 0, 4}, {"somethingElse", 1, 4}};
  show({1120, 760});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.arg));
    command(c.name, c.arg);
    EXPECT_EQ(shell->selectedIndex(), c.selected);
  }
}

TEST_F(ShellTest, CommandsWhileADialogIsOpenChangeNothing) {
  show({1120, 760});
  // Started without waiting for its answer, because the commands below must arrive while it is
  // open.
  ErrorHooks::spawn(showConfirmDialog(shell, "OK", "info", "Message", "Title"));
  ASSERT_TRUE(runUntil([&] { return window->findChild<DialogFrame*>() != nullptr; }));
  command("page", 3);
  command("runTest");
  command("settings");
  EXPECT_EQ(shell->selectedIndex(), 0);
  // A speed test that had started would have asked for the network type.
  EXPECT_EQ(calls("getNetworkType"), 0);

  window->findChild<DialogFrame*>()->finish(-1);
  // The frame may outlive finish() for a moment, so its end is awaited before a command is
  // expected to work again.
  ASSERT_TRUE(runUntil([&] { return window->findChild<DialogFrame*>() == nullptr; }));
  command("page", 3);
  EXPECT_EQ(shell->selectedIndex(), 3);
}

TEST_F(ShellTest, AScreenIsBuiltOnItsFirstVisitThenKeptAndMutedWhileHidden) {
  std::array<int, kDestinationCount> built{};
  show({1120, 760}, [&](int index, QWidget* parent) {
    ++built[size_t(index)];
    return new QWidget(parent);
  });
  EXPECT_EQ(built, (std::array<int, 5>{1, 0, 0, 0, 0}));
  EXPECT_EQ(shell->screens()->screen(2), nullptr);

  shell->_select(2);
  QWidget* usage = shell->screens()->screen(2);
  ASSERT_NE(usage, nullptr);
  // Marks this very widget: a screen built anew would come without the property.
  usage->setProperty("scrolled", 480);
  shell->_select(0);
  EXPECT_TRUE(FramePacing::isSubtreeMuted(usage));
  EXPECT_FALSE(usage->isVisible());
  shell->_select(2);

  EXPECT_EQ(built, (std::array<int, 5>{1, 0, 1, 0, 0}));
  EXPECT_EQ(shell->screens()->screen(2), usage);
  EXPECT_EQ(usage->property("scrolled").toInt(), 480);
  EXPECT_FALSE(FramePacing::isSubtreeMuted(usage));
  EXPECT_TRUE(FramePacing::isSubtreeMuted(shell->screens()->screen(0)));
  ASSERT_TRUE(runUntil([&] { return !shell->screens()->isFading(); }));
  EXPECT_EQ(usage->geometry(), shell->screens()->rect());  // the slide ends in place
}

TEST_F(ShellTest, ControlOrMetaWithADigitSelectsAndWithRRunsATest) {
  holdNetworkType();
  show({1120, 760});
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int selected;
  };
  // Digits count from one and indexes from zero, so 3 selects index 2. The keypad flag does not
  // matter. The last three cases expect the 0 left by the third: digit 9 has no destination, and 2
  // does nothing with Shift added or without a modifier.
  const Case cases[] = {{Qt::Key_3, Qt::ControlModifier, 2},
                        {Qt::Key_5, Qt::MetaModifier, 4},
                        {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, 0},
                        {Qt::Key_9, Qt::ControlModifier, 0},
                        {Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, 0},
                        {Qt::Key_2, Qt::NoModifier, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    QTest::keyClick(shell, c.key, c.modifiers);
    EXPECT_EQ(shell->selectedIndex(), c.selected);
  }
  // A held key repeats.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_4, Qt::ControlModifier, QString(), true);
  // Built by hand with the auto-repeat flag set, the last argument; a repeated key must select
  // like a first press.
  QApplication::sendEvent(shell, &repeat);
  EXPECT_EQ(shell->selectedIndex(), 3);

  QTest::keyClick(shell, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(shell->selectedIndex(), kSpeedTestIndex);
  EXPECT_TRUE(runUntil([&] { return calls("getNetworkType") == 1; }));
}

TEST_F(ShellTest, RunTestWhileATestIsStartingOnlySwitchesToTheSpeedTest) {
  holdNetworkType();
  show({1120, 760});
  command("runTest");
  ASSERT_TRUE(runUntil([&] { return calls("getNetworkType") == 1; }));
  // Moves away so that the second runTest has a switch to show. The first test still hangs on its
  // unanswered call, so a second one would add another getNetworkType.
  command("page", 0);
  command("runTest");
  drainEvents();
  EXPECT_EQ(shell->selectedIndex(), kSpeedTestIndex);
  EXPECT_EQ(calls("getNetworkType"), 1);
}

TEST_F(ShellTest, AfterTheFirstFrameTheSettingsGoToTheHostAndTheMeterStarts) {
  show({1120, 760});
  waitForBoot();
  const std::vector<std::string> methods = host.methods();
  // Finds the first call of a method in the log, so that comparing two iterators compares the
  // order of the calls.
  const auto at = [&](const std::string& name) { return std::find(methods.begin(), methods.end(), name); };
  ASSERT_NE(at("setConfig"), methods.end());
  ASSERT_NE(at("startMeter"), methods.end());
  EXPECT_LT(at("setConfig"), at("startMeter"));
  // Searches from startMeter onwards, so a getToday made earlier does not count.
  EXPECT_EQ(std::find(at("startMeter"), methods.end(), "getToday") != methods.end(), true);
  EXPECT_EQ(preferences.getBool("onboarded"), true);
}

// A start at login that stays in the tray never shows the window; the meter starts all the same.
TEST_F(ShellTest, AHiddenStartStillSendsTheSettingsAndStartsTheMeter) {
  window->resize(1120, 760);
  // Made directly instead of through show(), so that booting has to work in a window that never
  // appears.
  shell = new HomeShell(window.get());
  waitForBoot();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(calls("setConfig"), 1);
  EXPECT_EQ(calls("startMeter"), 1);
  EXPECT_GE(calls("getToday"), 1);
  EXPECT_EQ(preferences.getBool("onboarded"), true);
}

TEST_F(ShellTest, WithTheMeterOffStartUpOnlySendsTheSettings) {
  preferences.set("meterEnabled", false);
  show({1120, 760});
  waitForBoot();
  EXPECT_EQ(calls("setConfig"), 1);
  EXPECT_EQ(calls("startMeter"), 0);
  // The key must be absent, not stored as false, when the meter was not started.
  EXPECT_FALSE(preferences.get("onboarded").has_value());
}

TEST_F(ShellTest, CommandsAreDroppedOnceTheShellIsGone) {
  show({1120, 760});
  delete shell;
  command("page", 2);  // must not reach the deleted shell
  SUCCEED();
}

TEST_F(ShellTest, ADueUpdateCheckRunsAtBootAndTheMenusCheckIsVisible) {
  // Newer than the 1.0.0 that the fixture gives as the App's version, so the check at boot finds
  // an update and marks the settings.
  release = ReleaseInfo{QStringLiteral("2.0.0"), QStringLiteral("https://tavelin.app/download/"), {}, {}};
  show({1120, 760});
  waitForBoot();
  EXPECT_EQ(fetches, 1);
  EXPECT_TRUE(shell->badges()[kSettingsIndex]);

  // The fetcher now hands over no release, which counts as up to date and takes the badge away.
  release.reset();
  command("checkUpdates");
  EXPECT_EQ(shell->selectedIndex(), kSettingsIndex);
  ASSERT_TRUE(runUntil([&] { return scope->find<UpdateChecker>()->status() == UpdateStatus::upToDate; }));
  EXPECT_EQ(fetches, 2);
  EXPECT_FALSE(shell->badges()[kSettingsIndex]);
}

TEST_F(ShellTest, ACommandFirstClosesThePagesPushedOverTheShell) {
  show({1120, 760});
  PushedPage::push(shell, new QWidget);
  PushedPage::push(shell, new QWidget);
  ASSERT_EQ(PushedPage::pages(shell).size(), 2);
  command("page", 2);
  EXPECT_TRUE(PushedPage::pages(shell).isEmpty());
  EXPECT_EQ(shell->selectedIndex(), 2);
}
