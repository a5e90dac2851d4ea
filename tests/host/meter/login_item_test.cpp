/*
 * Checks that LoginItem turns launching at login on and off through a desktop entry in the
 * autostart folder, and that it reads the state back from that file. The fixture points
 * XDG_CONFIG_HOME at a temporary folder, so the user's real configuration is not touched, and
 * looks only at log lines added since the test began. The last two tests need no folder, as they
 * check just the text of the entry and the launch argument.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/meter/login_item.h"
#include "host/meter/native_log.h"

namespace {

// Each test gets its own configuration folder and reads what it wrote to the native log.
class LoginItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The log is shared by the whole process, so earlier tests may have left lines in it; counting
    // starts from here.
    logStart = NativeLog::shared().lines().size();
  }
  // A variable that was unset comes back empty, which the XDG rules treat the same way.
  void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }

  QString entryPath() const { return config.filePath("autostart/tavelin.desktop"); }
  void writeEntry(const QByteArray& text) {
    QDir().mkpath(config.filePath("autostart"));
    QFile file(entryPath());
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  QTemporaryDir config;
  QByteArray saved;
  qsizetype logStart = 0;

  // The messages logged since the test began, without their time stamps.
  QStringList logged() const {
    QStringList messages;
    // Drops the first two space-separated fields, the stamp, and keeps the rest with its own
    // spaces: "a b Login item" gives "Login item".
    for (const QString& line : NativeLog::shared().lines().mid(logStart)) messages << line.section(' ', 2);
    return messages;
  }
};

TEST_F(LoginItemTest, TurningOnWritesAnAutostartEntryForThisProgram) {
  EXPECT_EQ(LoginItem::status(), LoginItem::Status::notRegistered);
  EXPECT_TRUE(LoginItem::set(true));
  EXPECT_EQ(LoginItem::autostartPath(), entryPath());
  QFile file(entryPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(entry.contains("\nType=Application\n"));
  // The line breaks on both sides make this match the whole line, so nothing may precede or follow
  // the command.
  EXPECT_TRUE(entry.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\" --opened-at-login\n"))
      << entry.toStdString();
  EXPECT_EQ(LoginItem::status(), LoginItem::Status::enabled);
  EXPECT_TRUE(LoginItem::isOn());
  EXPECT_TRUE(LoginItem::set(true)) << "turning on twice is fine";
  EXPECT_TRUE(logged().isEmpty());
}

TEST_F(LoginItemTest, TurningOffRemovesTheEntry) {
  ASSERT_TRUE(LoginItem::set(true));
  // The result is the state after the call, not success, so turning off answers false even when it
  // worked.
  EXPECT_FALSE(LoginItem::set(false));
  EXPECT_FALSE(QFile::exists(entryPath()));
  EXPECT_FALSE(LoginItem::set(false)) << "already off";
  EXPECT_TRUE(logged().isEmpty());
}

TEST_F(LoginItemTest, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
  for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    writeEntry(QByteArray("[Desktop Entry]\nType=Application\nExec=tavelin\n") + line + "\n");
    EXPECT_FALSE(LoginItem::isOn()) << line;
  }
  // Hidden stands in a later group here, so it says nothing about the entry itself.
  writeEntry("[Desktop Entry]\nExec=tavelin\n[Desktop Action x]\nHidden=true\n");
  EXPECT_TRUE(LoginItem::isOn()) << "only the main group counts";
}

TEST_F(LoginItemTest, FailuresGoToTheNativeLog) {
  // A file where the configuration folder should be: the autostart folder cannot be made.
  QFile blocker(config.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A path below a regular file cannot be created whatever the user's rights, so this fails for
  // root too.
  qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
  EXPECT_FALSE(LoginItem::set(true));
  ASSERT_EQ(logged().size(), 1);
  EXPECT_TRUE(logged()[0].startsWith("Login item register failed: ")) << logged()[0].toStdString();

  // A folder in the entry's place cannot be removed as a file.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  // The inner folder keeps the entry's place from being an empty directory that could be removed.
  ASSERT_TRUE(QDir().mkpath(entryPath() + "/inside"));
  EXPECT_FALSE(LoginItem::set(false));
  ASSERT_EQ(logged().size(), 2);
  EXPECT_TRUE(logged()[1].startsWith("Login item unregister failed: ")) << logged()[1].toStdString();
}

// Take "$": quoting makes it "\$", and escaping the string doubles the backslash to "\\$". A
// backslash becomes two, then four. "%" is doubled because it starts a field code in Exec, while a
// space, "'" and ";" need nothing more inside the double quotes.
TEST(LoginItemEntry, QuotesTheExecutableForTheExecKey) {
  // The Exec value as it appears in the file: quoted for the command line, then escaped as a string
  // value, so that a literal backslash takes four.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/tavelin/Tavelin", R"("/opt/tavelin/Tavelin")"},
      {"/home/a user/Tavelin", R"("/home/a user/Tavelin")"},
      {"/tmp/$HOME/`x`/\"q\"", R"("/tmp/\\$HOME/\\`x\\`/\\"q\\"")"},
      {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
      {"/tmp/100%/Tavelin", R"("/tmp/100%%/Tavelin")"},
      {"/tmp/it's;here", R"("/tmp/it's;here")"},
  };
  for (const auto& [path, exec] : cases) {
    const QString entry = LoginItem::desktopEntry(QString::fromUtf8(path));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=%1 --opened-at-login\n").arg(exec))) << path << "\n"
                                                                                           << entry.toStdString();
  }
}

TEST(LoginItemEntry, TheArgumentTellsALoginLaunch) {
  EXPECT_TRUE(LoginItem::openedAtLogin({"/opt/Tavelin", "--opened-at-login"}));
  EXPECT_FALSE(LoginItem::openedAtLogin({"/opt/Tavelin"}));
}

}  // namespace
