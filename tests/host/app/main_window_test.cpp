#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include "engine/engine_view.h"
#include "engine/preferences_store.h"
#include "host/app/main_window.h"
#include "tests/support/event_loop.h"

TEST(MainWindow, FirstStartSizeMinimumAndTitle) {
  QTemporaryDir dir;
  engine::PreferencesStore prefs(dir.filePath("host.json"));
  MainWindow window(prefs);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Tavelin");
  EXPECT_EQ(window.size(), MainWindow::firstContent);
  EXPECT_EQ(window.minimumSize(), MainWindow::minimumContent);
  window.resize(100, 100);
  EXPECT_EQ(window.size(), MainWindow::minimumContent);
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
  auto* message = window.engineView().appRoot()->findChild<QLabel*>();
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text().startsWith("Tavelin could not start its interface."));
}
