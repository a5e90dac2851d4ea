/*
 * Drives a real MainWindow through its sizes, its saved frame and a failed App start. Each test
 * keeps its preferences in a JSON file inside a temporary folder, so no run sees another's frame.
 * Sizes are read from the central widget, and events are drained after a resize or move before the
 * result is used.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include "engine/engine_view.h"
#include "engine/preferences_store.h"
#include "host/app/main_menu.h"
#include "host/app/main_window.h"
#include "tests/support/event_loop.h"

// The sizes are the content's, so a menu bar adds to the window instead of taking from the App.
TEST(MainWindow, FirstStartSizeMinimumAndTitle) {
  for (const bool withMenus : {false, true}) {
    SCOPED_TRACE(withMenus ? "with menus" : "without menus");
    QTemporaryDir dir;
    engine::PreferencesStore prefs(dir.filePath("host.json"));
    MainWindow window(prefs);
    if (withMenus) MainMenu::shared().install(window);
    window.show();
    const QWidget& content = *window.centralWidget();
    EXPECT_EQ(window.windowTitle(), "Tavelin");
    EXPECT_EQ(content.size(), MainWindow::firstContent);
    window.resize(100, 100);
    drainEvents();
    EXPECT_EQ(content.size(), MainWindow::minimumContent);
  }
}

TEST(MainWindow, FrameIsRestoredAtNextStart) {
  QTemporaryDir dir;
  engine::PreferencesStore prefs(dir.filePath("host.json"));
  const QRect chosen(40, 50, 900, 640);
  {
    MainWindow window(prefs);
    window.show();
    window.setGeometry(chosen);
    drainEvents();
    window.close();
  }
  ASSERT_TRUE(prefs.contains(MainWindow::frameKey()));
  // A second store on the same path has to read the frame from disk, so the first store's memory
  // cannot make this pass.
  engine::PreferencesStore reread(dir.filePath("host.json"));
  MainWindow again(reread);
  again.show();
  EXPECT_EQ(again.geometry(), chosen);
}

TEST(MainWindow, MissingAppLibraryIsShownNotFatal) {
  QTemporaryDir dir;
  engine::PreferencesStore prefs(dir.filePath("host.json"));
  MainWindow window(prefs);
  EXPECT_FALSE(window.runApp(dir.filePath("libApp.so")));
  // The failure is looked for as a label below the view's App root.
  auto* message = window.engineView().appRoot()->findChild<QLabel*>();
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text().startsWith("Tavelin could not start its interface."));
}
