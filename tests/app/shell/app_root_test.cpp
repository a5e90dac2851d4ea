/*
 * Checks the App's root widget from outside: when the live rates are listened to as the window is
 * shown, hidden and minimised, and which brightness results from the theme mode and the desktop.
 * One fixture builds the root through createApp over a fake host and files of its own; the other
 * puts a CorvaneApp over the shell fixture's controllers with a desktop scheme that the test
 * drives. A test acts on the window, the settings or the desktop, then runs events until a slower
 * effect has arrived.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/controller_scope.h"
#include "app/core/app_config.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/desktop_color_scheme.h"
#include "app/core/theme/theme_transition.h"
#include "app/data/history_db.h"
#include "app/features/live/live_controller.h"
#include "tests/app/core/fake_host.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/await_task.h"

namespace {

// The App's real root in a window, over a fake host.
struct AppRootTest : ::testing::Test {
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  FakeHost host;
  // Declared after the host and the preferences, so it is destroyed before them and takes along
  // the root, which the layout makes its child.
  QWidget window;
  QWidget* root = nullptr;

  // The App's update check goes to a closed port on this machine, never to the website.
  AppRootTest() { qputenv(AppConfig::websiteOverrideVariable, "https://127.0.0.1:9"); }
  ~AppRootTest() override { qunsetenv(AppConfig::websiteOverrideVariable); }

  // Kept out of the constructor so that a test can first store the preferences the root starts
  // from.
  void make() {
    window.resize(1120, 760);
    root = createApp(preferences, awaitTask(HistoryDb::open(dir.filePath("speed_tests.db"))));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
  }
  CorvaneApp* app() const { return root->findChild<CorvaneApp*>(); }
  SettingsController& settings() const { return read<SettingsController>(root); }
};

}  // namespace

TEST_F(AppRootTest, LiveRatesAreListenedToWhileTheWindowIsShownBeforeAnyScreenAsks) {
  make();
  LiveController* live = ControllerScope::of(root)->find<LiveController>();
  ASSERT_NE(live, nullptr);
  EXPECT_FALSE(live->listening());  // the window is not on screen yet
  window.show();
  ASSERT_TRUE(runUntil([&] { return host.listens == 1 && host.liveSink.has_value(); }));
  window.hide();
  ASSERT_TRUE(runUntil([&] { return host.cancels == 1; }));
  window.showMinimized();
  // An absent call cannot be waited for, so pending events are run to give an unwanted listen its
  // chance.
  drainEvents();
  EXPECT_EQ(host.listens, 1);  // a minimised window shows no rates
  window.showNormal();
  ASSERT_TRUE(runUntil([&] { return host.listens == 2; }));
}

TEST_F(AppRootTest, TheThemeFollowsTheModeAndChangesGlide) {
  preferences.set("themeMode", std::int64_t(2));
  make();
  window.show();
  EXPECT_EQ(app()->brightness(), Brightness::dark);
  EXPECT_EQ(Theme::of(app()).brightness, Brightness::dark);

  settings().setThemeMode(ThemeMode::light);
  auto* transition = app()->findChild<ThemeTransition*>();
  ASSERT_NE(transition, nullptr);
  EXPECT_TRUE(transition->isRunning());
  // The theme is compared after the glide has ended, when no step between the two can be met.
  ASSERT_TRUE(runUntil([&] { return !transition->isRunning(); }));
  EXPECT_EQ(Theme::of(app()).brightness, Brightness::light);

  settings().setThemeMode(ThemeMode::system);
  EXPECT_EQ(app()->brightness(), app()->desktopBrightness());
}

namespace {

// A desktop whose stated choice the test sets.
struct StatedScheme : DesktopColorScheme {
  std::optional<Brightness> stated;
  std::optional<Brightness> preference() const override { return stated; }
  // Stores the choice before signalling, so a slot that asks preference() gets the new value.
  void state(std::optional<Brightness> now) {
    stated = now;
    emit changed();
  }
};

struct RootOnDesktopTest : ::testing::Test, ShellFixture {};

}  // namespace

TEST_F(RootOnDesktopTest, SystemModeFollowsTheDesktopsChoiceAsItChanges) {
  auto* desktop = new StatedScheme;
  desktop->stated = Brightness::dark;
  auto* root = new CorvaneApp(window.get(), desktop);
  EXPECT_EQ(root->brightness(), Brightness::dark);
  desktop->state(Brightness::light);
  EXPECT_EQ(root->brightness(), Brightness::light);

  settings().setThemeMode(ThemeMode::dark);
  // Light is stated already, but the signal is emitted again and must not override the chosen dark
  // mode.
  desktop->state(Brightness::light);
  EXPECT_EQ(root->brightness(), Brightness::dark) << "a chosen mode stays";

  // Without a stated choice the desktop's palette decides, and its changes are followed too.
  const QPalette palette = QApplication::palette();
  desktop->state(std::nullopt);
  settings().setThemeMode(ThemeMode::system);
  // Button and window colour are both nearly black, and QPalette derives its other colours from
  // them.
  QApplication::setPalette(QPalette(QColor(0x2a, 0x2a, 0x2e), QColor(0x1c, 0x1c, 0x1f)));
  EXPECT_TRUE(runUntil([&] { return root->brightness() == Brightness::dark; }));
  // The palette belongs to the whole application, so it is put back for later tests.
  QApplication::setPalette(palette);
}
