#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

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

// Starts at the same moment: one runs, and every other one hands its request over or says why it
// ends, so that two meters never count the same traffic.
TEST(Startup, OfTenStartsAtOnceExactlyOneRuns) {
  QTemporaryDir home;
  const auto env = isolatedEnvironment(home);
  std::vector<std::unique_ptr<QProcess>> starts;
  for (int i = 0; i < 10; ++i) {
    starts.push_back(std::make_unique<QProcess>());
    starts.back()->setProcessEnvironment(env);
  }
  for (auto& p : starts) p->start(TAVELIN_BIN_DIR "/Tavelin", {});
  const auto running = [&] {
    return std::count_if(starts.begin(), starts.end(), [](auto& p) { return p->state() != QProcess::NotRunning; });
  };
  // Generous: ten programs starting on a busy machine; a start that gets no answer gives up after 15 s.
  EXPECT_TRUE(runUntil([&] { return running() <= 1; }, 60000));
  ASSERT_EQ(running(), 1);
  for (auto& p : starts) {
    if (p->state() != QProcess::NotRunning) continue;
    const QByteArray err = p->readAllStandardError();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_TRUE(p->exitCode() == 0 || (p->exitCode() == 1 && err.contains("Tavelin is already running")))
        << p->exitCode() << " " << err.toStdString();
  }
  for (auto& p : starts) {
    if (p->state() == QProcess::NotRunning) continue;
    QByteArray err;
    EXPECT_TRUE(runUntil(
        [&] {
          err += p->readAllStandardError();
          return err.contains("App root painted");
        },
        30000))
        << err.toStdString();
    p->terminate();
    EXPECT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
  }
}

// Asked for its version, it answers without a display and starts nothing.
TEST(Startup, VersionPrintsTheBuiltVersionWithoutDisplay) {
  QProcess tavelin;
  auto env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  tavelin.setProcessEnvironment(env);
  tavelin.start(TAVELIN_BIN_DIR "/Tavelin", {"--version"});
  ASSERT_TRUE(tavelin.waitForFinished(10000));
  EXPECT_EQ(tavelin.exitCode(), 0);
  EXPECT_EQ(tavelin.readAllStandardOutput(), QByteArray("Tavelin " TAVELIN_VERSION "\n"));
  EXPECT_EQ(tavelin.readAllStandardError(), QByteArray());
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
