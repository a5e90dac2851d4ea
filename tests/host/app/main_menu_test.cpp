/*
 * Installs the menu bar in a window and checks its layout, then triggers items and looks at what
 * reaches the App. A triggered item shows the window and sends a "command" call, which lands in
 * received only once events have run, so tests wait or drain before reading it. Launcher actions
 * and website links are checked through MainMenu directly.
 */
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include "engine/preferences_store.h"
#include "host/app/main_menu.h"
#include "tests/host/app/app_fixture.h"
#include "tests/support/event_loop.h"

namespace {

// A menu as "title [shortcut]" lines, separators as "-".
QStringList describe(const QMenu* menu) {
  QStringList lines;
  // One string for each entry, so a wrong order, a lost separator or a changed shortcut all show
  // in a single list comparison.
  for (const QAction* item : menu->actions()) {
    if (item->isSeparator())
      lines << "-";
    else
      lines << (item->shortcut().isEmpty() ? item->text() : item->text() + " [" + item->shortcut().toString() + "]");
  }
  return lines;
}

// Looks one level below the bar and returns the first exact match, or null. The match must be
// exact because "Settings…" and "Settings" are different items with different commands. Each entry
// of the bar must have a menu.
QAction* findItem(QMenuBar* bar, const QString& title) {
  for (QAction* top : bar->actions())
    for (QAction* item : top->menu()->actions())
      if (item->text() == title) return item;
  return nullptr;
}

struct MainMenuTest : WindowFixture {
  // The menus are installed before each test starts, so an install inside a test is the second
  // one.
  void SetUp() override {
    WindowFixture::SetUp();
    AppWindow::window = window.get();
    MainMenu::shared().install(*window);
  }
};

}  // namespace

TEST_F(MainMenuTest, MenusItemsAndShortcuts) {
  const std::vector<std::pair<QString, QStringList>> expected = {
      {"Tavelin", {"About Tavelin", "-", "Settings… [Ctrl+,]", "Check for Updates…", "-", "Quit Tavelin [Ctrl+Q]"}},
      {"File", {"Run Speed Test [Ctrl+R]", "-", "Close Window [Ctrl+W]"}},
      {"Edit",
       {"Undo [Ctrl+Z]", "Redo [Ctrl+Shift+Z]", "-", "Cut [Ctrl+X]", "Copy [Ctrl+C]", "Paste [Ctrl+V]",
        "Select All [Ctrl+A]"}},
      {"View",
       {"Live [Ctrl+1]", "Speed Test [Ctrl+2]", "Usage [Ctrl+3]", "History [Ctrl+4]", "Settings [Ctrl+5]", "-",
        "Enter Full Screen [F11]"}},
      {"Window", {"Minimize [Ctrl+M]", "Zoom", "-", "Bring All to Front"}},
      {"Help", {"Tavelin Website", "Privacy Policy", "Terms of Use"}},
  };
  const QList<QAction*> menus = window->menuBar()->actions();
  // Stops the test before the loop indexes a menu that is not there.
  ASSERT_EQ(menus.size(), qsizetype(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(menus[qsizetype(i)]->text(), expected[i].first);
    EXPECT_EQ(describe(menus[qsizetype(i)]->menu()), expected[i].second) << expected[i].first.toStdString();
  }
}

TEST_F(MainMenuTest, InstallingAgainReplacesTheMenus) {
  MainMenu::shared().install(*window);
  // Six menus as before; adding without replacing would give twelve.
  EXPECT_EQ(window->menuBar()->actions().size(), 6);
}

// Each command item shows the window and sends the App "command" with its name and argument.
TEST_F(MainMenuTest, CommandItemsSendTheirCommandToTheApp) {
  // Page numbers count from 0 while the shortcuts count from 1: "Usage" is Ctrl+3 and sends 2,
  // "Settings" is Ctrl+5 and sends 4. The other commands send 0. No updater exists in this test,
  // so "Check for Updates…" goes to the App.
  const std::vector<std::tuple<QString, std::string, int>> cases = {
      {"Settings…", "settings", 0},
      {"Check for Updates…", "checkUpdates", 0},
      {"Run Speed Test", "runTest", 0},
      {"Live", "page", 0},
      {"Usage", "page", 2},
      {"Settings", "page", 4},
  };
  for (const auto& [title, name, arg] : cases) {
    SCOPED_TRACE(title.toStdString());
    // Hidden and cleared for each item, so the visible window and received[0] can come only from
    // this trigger.
    window->hide();
    received.clear();
    QAction* item = findItem(window->menuBar(), title);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(runUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].method, "command");
    EXPECT_EQ(received[0].arguments, (engine::Map{{"name", name}, {"arg", arg}}));
  }
}

TEST_F(MainMenuTest, LauncherActionsMatchTheirMenuItems) {
  // The caller owns the dock menu it gets, unlike the menus in the window's bar.
  std::unique_ptr<QMenu> dock(MainMenu::shared().dockMenu());
  EXPECT_EQ(describe(dock.get()), (QStringList{"Run Speed Test", "Data Usage"}));

  // Actions are named by identifiers, not by the titles shown: "DataUsage" sends the same page 2
  // as the "Usage" item. An unknown name returns false.
  EXPECT_TRUE(MainMenu::shared().runDockAction("DataUsage"));
  EXPECT_TRUE(MainMenu::shared().runDockAction("RunSpeedTest"));
  EXPECT_FALSE(MainMenu::shared().runDockAction("Uninstall"));
  // Waits for the two accepted actions, which must arrive in the order they were run.
  ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0].arguments, (engine::Map{{"name", "page"}, {"arg", 2}}));
  EXPECT_EQ(received[1].arguments, (engine::Map{{"name", "runTest"}, {"arg", 0}}));
}

// An item with no data, or with a number where a command should be, neither sends anything nor
// shows the window.
TEST_F(MainMenuTest, ItemWithoutCommandOrMeterSendsNothing) {
  QAction bare("Bare");
  MainMenu::shared().run(&bare);
  QAction numeric("Numeric");
  numeric.setData(7);
  MainMenu::shared().run(&numeric);
  EXPECT_FALSE(window->isVisible());

  // Without the meter the item still shows the window, but its command goes nowhere.
  AppMeter::reset();
  findItem(window->menuBar(), "Run Speed Test")->trigger();
  EXPECT_TRUE(window->isVisible());
  // That nothing was sent can be told only after queued events have run.
  drainEvents();
  EXPECT_TRUE(received.empty());
}

TEST(MainMenuLinks, PathsJoinTheWebsite) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"/", "https://tavelin.app/"},
      {"/privacy/", "https://tavelin.app/privacy/"},
      {"/terms/", "https://tavelin.app/terms/"},
      {"/a b", ""},  // not a URL: ignored
      {"/%zz", ""},
  };
  for (const auto& [path, url] : cases) {
    const QUrl link = MainMenu::linkFor(path);
    // An invalid link is compared as empty text, so an empty url in the table demands an invalid
    // QUrl. In "/%zz" the percent sign is not followed by two hex digits.
    EXPECT_EQ(link.isValid() ? link.toString() : QString(), url) << path.toStdString();
  }
}
