#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/event_loop.h"

namespace {

// The program on Qt's offscreen platform with a home folder of its own.
QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home) {
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  return env;
}

}  // namespace

// Runs the real program the way a user does, on Qt's offscreen platform, with its own home folder.
TEST(Startup, PaintsTheAppRootAndQuitsCleanly) {
  QTemporaryDir home;
  QProcess tavelin;
  const auto env = isolatedEnvironment(home);
  tavelin.setProcessEnvironment(env);
  tavelin.setProcessChannelMode(QProcess::SeparateChannels);
  tavelin.start(TAVELIN_BIN_DIR "/Tavelin", {});
  ASSERT_TRUE(tavelin.waitForStarted());

  QByteArray err;
  const bool painted = runUntil(
      [&] {
        err += tavelin.readAllStandardError();
        return err.contains("App root painted") || tavelin.state() == QProcess::NotRunning;
      },
      20000);
  EXPECT_TRUE(painted && err.contains("App root painted")) << err.toStdString();

  tavelin.terminate();
  // Generous: quitting books the last usage sample, and CI machines can be very busy.
  const bool finished = tavelin.waitForFinished(30000);
  err += tavelin.readAllStandardError();
  ASSERT_TRUE(finished) << err.toStdString();
  EXPECT_EQ(tavelin.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tavelin.exitCode(), 0) << (err + tavelin.readAllStandardError()).toStdString();
}

// A launcher action while Tavelin runs goes to the running program; no second one starts.
TEST(Startup, LaterStartHandsOverToTheRunningProgram) {
  QTemporaryDir home;
  const auto env = isolatedEnvironment(home);
  QProcess first, second;
  for (QProcess* p : {&first, &second}) p->setProcessEnvironment(env);
  first.start(TAVELIN_BIN_DIR "/Tavelin", {});
  QByteArray err;
  ASSERT_TRUE(runUntil(
      [&] {
        err += first.readAllStandardError();
        return err.contains("App root painted") || first.state() == QProcess::NotRunning;
      },
      20000));

  second.start(TAVELIN_BIN_DIR "/Tavelin", {"--action", "DataUsage"});
  EXPECT_TRUE(runUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(second.readAllStandardError().contains("App root painted"));
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitCode(), 0);
}

TEST(Startup, WithoutDisplaySaysHowToRun) {
  QProcess tavelin;
  auto env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  tavelin.setProcessEnvironment(env);
  tavelin.start(TAVELIN_BIN_DIR "/Tavelin", {});
  ASSERT_TRUE(tavelin.waitForFinished(10000));
  EXPECT_NE(tavelin.exitCode(), 0);
  EXPECT_TRUE(tavelin.readAllStandardError().contains("xvfb-run"));
}
