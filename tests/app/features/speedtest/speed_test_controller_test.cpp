/*
 * Runs the speed test controller, and the launch step in front of it, from start to stored result.
 * A start asks the fake host for the network, makes an engine through the fixture's factory, and
 * takes it through latency, download and upload before the result is saved. The fixture records a
 * snapshot at every change notification, which the tests use to check the order of phases and the
 * silence of cancelled runs. Server, service and phase length are read when an engine is made, so
 * they have to be set before the start.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/core/app_log.h"
#include "app/features/speedtest/speed_test_controller.h"
#include "app/features/speedtest/speed_test_launch.h"
#include "tests/app/core/fake_host.h"
#include "tests/app/data/sqlite_file.h"
#include "tests/app/features/speedtest/test_server.h"
#include "tests/support/await_task.h"

using namespace std::chrono_literals;

namespace {

// What a listener saw at one notification.
struct Seen {
  TestPhase phase;
  double live;
  double progress;
  qsizetype upSamples;
};

// The names are picked by the enum's numeric value, so they must stay in the order of TestPhase,
// with one entry for each phase.
const char* nameOf(TestPhase phase) {
  static const char* const names[] = {"idle", "latency", "download", "upload", "done", "failed"};
  return names[static_cast<int>(phase)];
}

// The phases in the order the listener first saw each.
std::vector<std::string> phasesOf(const std::vector<Seen>& seen) {
  // Only neighbouring repeats are merged: latency, latency, download gives latency, download. A
  // phase that came back later would be listed again, so a run going backwards is noticed.
  std::vector<std::string> phases;
  for (const auto& s : seen)
    if (phases.empty() || phases.back() != nameOf(s.phase)) phases.emplace_back(nameOf(s.phase));
  return phases;
}

// A loopback port that refuses connections.
QUrl closedPort() {
  // The listener is destroyed on return, which leaves a port number that was just free and has
  // nobody listening on it.
  QTcpServer listener;
  listener.listen(QHostAddress::LocalHost);
  return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(listener.serverPort()));
}

// Looks through every line the log still holds, including those from earlier runs. The pattern may
// match anywhere in a line unless it is anchored.
bool logged(const QString& pattern) {
  const QRegularExpression line(pattern);
  for (const QString& l : AppLog::instance().lines())
    if (line.match(l).hasMatch()) return true;
  return false;
}

// A controller with a real results database and a fake host on the real channels; its engines
// measure the local HTTPS server with short phases.
class SpeedTestControllerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { certificates = new TestCertificates; }
  static void TearDownTestSuite() { delete certificates; }

  // The history has to be loaded before a test starts, or its results could not be compared. Tests
  // may replace the "wifi" reply later.
  SpeedTestControllerTest() {
    host.reply("getNetworkType", "wifi");
    EXPECT_TRUE(runUntil([&] { return history.loaded(); }));
    QObject::connect(&controller, &SpeedTestController::changed, [&] {
      seen.push_back({controller.phase(), controller.live(), controller.progress(), controller.upSamples().size()});
    });
  }

  // Replaces the previous server, and points the service at the new address. Engines made earlier
  // keep the service they were given.
  void serve(TestServer::Options options) {
    server = std::make_unique<TestServer>(*certificates, std::move(options));
    service = {server->base(), certificates->caFile()};
  }

  // The seconds are only recorded; the real length comes from phaseLength, so a "10 s" test takes
  // a fraction of that.
  std::shared_ptr<SpeedTestEngine> makeEngine(int seconds) {
    madeFor.push_back(seconds);
    return std::make_shared<SpeedTestEngine>(phaseLength, service);
  }

  static inline TestCertificates* certificates = nullptr;
  // Order matters from here on: the path needs the directory, the history needs the path, and the
  // controller needs the history. Destruction runs backwards, so the history is gone before its
  // directory is removed.
  QTemporaryDir dir;
  QString dbPath = dir.filePath("speed_tests.db");
  FakeHost host;
  HistoryController history{awaitTask(HistoryDb::open(dbPath))};
  std::unique_ptr<TestServer> server;
  SpeedTestService service;
  std::chrono::milliseconds phaseLength = 600ms;
  std::vector<int> madeFor;  // the seconds of every engine made
  SpeedTestController controller{history, [this](int seconds) { return makeEngine(seconds); }};
  std::vector<Seen> seen;
};

// Each output is 0.6 of the previous output plus 0.4 of the new rate: 10, then 6 + 8 = 14, then
// 8.4 + 8 = 16.4. The first rate passes unchanged, and a first rate of 0 counts as a real previous
// value: 0 then 100 gives 40.
TEST_F(SpeedTestControllerTest, SmoothingWeighsThePreviousOutput) {
  const struct {
    std::vector<double> rates, shown;
  } cases[] = {
      {{10, 20, 20}, {10, 14, 16.4}},
      {{50}, {50}},
      {{0, 100, 0}, {0, 40, 24}},
  };
  for (const auto& c : cases) {
    // A new controller for each case, since the previous output is carried from call to call.
    SpeedTestController fresh(history);
    std::vector<double> shown;
    for (double rate : c.rates) shown.push_back(fresh._smooth(rate));
    ASSERT_EQ(shown.size(), c.shown.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_DOUBLE_EQ(shown[i], c.shown[i]) << "tick " << i;
  }
}

TEST_F(SpeedTestControllerTest, ARunGoesThroughEveryPhaseAndStoresItsResult) {
  // Without a city the stored server falls back to the code "FRA", while the controller itself
  // shows "FRA" in both cases.
  const struct {
    std::optional<std::string> city;
    QString server;
    std::chrono::milliseconds phaseLength;
  } cases[] = {
      {"Frankfurt", "Frankfurt", 3s},  // long enough for an upload tick before 8 %
      {std::nullopt, "FRA", 600ms},
  };
  for (const auto& c : cases) {
    TestServer::Options options;
    options.city = c.city;
    serve(options);
    phaseLength = c.phaseLength;
    seen.clear();
    madeFor.clear();

    // Held rather than awaited, so that the test can act while the run is under way.
    auto run = controller.start(10);
    ASSERT_TRUE(runUntil([&] { return controller.phase() == TestPhase::download; }));
    EXPECT_TRUE(controller.busy());
    awaitTask(controller.start(10), 100);  // refused at once while busy
    awaitTask(std::move(run));

    // One engine only, so the second start did not get as far as making another.
    EXPECT_EQ(madeFor, std::vector<int>{10});
    EXPECT_EQ(phasesOf(seen), (std::vector<std::string>{"latency", "download", "upload", "done"}));
    const auto firstOf = [&](TestPhase phase) {
      return *std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.phase == phase; });
    };
    EXPECT_EQ(firstOf(TestPhase::download).progress, 0);
    EXPECT_EQ(firstOf(TestPhase::upload).live, 0);
    EXPECT_EQ(firstOf(TestPhase::upload).progress, 0);
    // For the first 8 % of the upload, the live value stays 0 and no samples are kept. With 3 s
    // phases that is 240 ms.
    int earlyUploadTicks = 0;
    for (const Seen& s : seen) {
      if (s.phase == TestPhase::upload && s.progress > 0 && s.progress < 0.08) {
        ++earlyUploadTicks;
        EXPECT_EQ(s.live, 0) << "at " << s.progress;
        EXPECT_EQ(s.upSamples, 0) << "at " << s.progress;
      }
    }
    // With 600 ms phases the window is only 48 ms, and a tick may not fall inside it, so none is
    // demanded.
    EXPECT_GE(earlyUploadTicks, c.phaseLength > 2s ? 1 : 0);
    EXPECT_FALSE(controller.downSamples().isEmpty());
    EXPECT_FALSE(controller.upSamples().isEmpty());

    EXPECT_FALSE(controller.busy());
    EXPECT_EQ(controller.live(), 0);
    EXPECT_EQ(controller.server(), "FRA");
    EXPECT_EQ(controller.network(), "wifi");
    EXPECT_FALSE(controller.error());
    ASSERT_TRUE(controller.lastResult());
    const SpeedTestResult& result = *controller.lastResult();
    EXPECT_TRUE(result.id);
    EXPECT_EQ(result.download, controller.download());
    EXPECT_EQ(result.upload, controller.upload());
    EXPECT_EQ(result.ping, controller.ping());
    EXPECT_EQ(result.jitter, controller.jitter());
    EXPECT_GT(result.download, 0);
    EXPECT_GT(result.upload, 0);
    EXPECT_GT(result.ping, 0);
    EXPECT_EQ(result.net, "wifi");
    EXPECT_EQ(result.server, c.server);
    EXPECT_EQ(result.ip, "203.0.113.7");
    // The server is new for each case, so its byte count covers this run alone.
    EXPECT_GE(result.dataUsed, server->bytesSent);
    EXPECT_LE(qAbs(result.time.secsTo(QDateTime::currentDateTime())), 10);
    // The newest result comes first in the history.
    EXPECT_EQ(history.results().front(), result);
    if (c.phaseLength > 2s) {  // several latency samples while each phase ran, stored with the result
      ASSERT_TRUE(result.loadedPingDown && result.loadedPingUp);
      // Read back through a separate connection to the file, which shows that the figures were
      // written and not just kept in memory.
      const auto stored = SqliteFile(dbPath).rows(
          ("SELECT loaded_ping_down, loaded_ping_up FROM tests WHERE id = " + std::to_string(*result.id)).c_str());
      EXPECT_NEAR(std::stod(stored[0][0]), *result.loadedPingDown, 1e-9);
      EXPECT_NEAR(std::stod(stored[0][1]), *result.loadedPingUp, 1e-9);
    }
    // Both cases add to the same database, so the count grows with the loaded history.
    EXPECT_EQ(SqliteFile(dbPath).rows("SELECT COUNT(*) FROM tests")[0][0], std::to_string(history.results().size()));
  }
  // The log gives the seconds asked for, not the shorter phases that really ran.
  EXPECT_TRUE(logged("I Speed test start: wifi, 10s per direction$"));
  EXPECT_TRUE(logged(R"(I Speed test done: ping \d+\.\d ms, jitter \d+\.\d ms, down \d+\.\d\d Mbps, )"
                     R"(up \d+\.\d\d Mbps, server FRA$)"));
}

// The idle case cancels before the host has answered, when the controller is already busy but no
// engine exists. The other cases cancel inside a phase, with one engine made.
TEST_F(SpeedTestControllerTest, CancelAtAnyPointReturnsToIdleAndSavesNothing) {
  serve({});
  for (const TestPhase at : {TestPhase::idle, TestPhase::latency, TestPhase::download, TestPhase::upload}) {
    madeFor.clear();
    auto run = controller.start(10);
    if (at == TestPhase::idle) {
      EXPECT_TRUE(controller.busy()) << "the host is still being asked";
    } else {
      ASSERT_TRUE(runUntil([&] { return controller.phase() == at; }, 8000)) << nameOf(at);
    }
    // Cleared just before the cancel, so the single notification counted below is that of the
    // cancel itself.
    seen.clear();
    controller.cancel();
    awaitTask(std::move(run), 3000);
    drainEvents();

    EXPECT_EQ(madeFor.size(), at == TestPhase::idle ? 0u : 1u) << nameOf(at);
    EXPECT_EQ(controller.phase(), TestPhase::idle) << nameOf(at);
    EXPECT_FALSE(controller.busy()) << nameOf(at);
    EXPECT_EQ(controller.live(), 0) << nameOf(at);
    EXPECT_EQ(seen.size(), 1u) << nameOf(at) << ": the cancelled run stays quiet";
    EXPECT_FALSE(controller.error()) << nameOf(at);
    EXPECT_FALSE(controller.lastResult()) << nameOf(at);
    // Only a run that had reached the upload has a finished download figure, and the cancel does
    // not erase it.
    EXPECT_EQ(controller.download().has_value(), at == TestPhase::upload) << nameOf(at) << ": measured values stay";
  }
  EXPECT_TRUE(history.results().isEmpty());
  EXPECT_FALSE(logged("Speed test failed"));
}

TEST_F(SpeedTestControllerTest, DisposingOrDeletingTheControllerEndsItsRunQuietly) {
  serve({});
  for (const bool deleted : {false, true}) {
    // A controller of the test's own, because the fixture's cannot be deleted early.
    auto owned = std::make_unique<SpeedTestController>(history, [this](int seconds) { return makeEngine(seconds); });
    int notified = 0;
    QObject::connect(owned.get(), &SpeedTestController::changed, [&] { ++notified; });
    auto run = owned->start(10);
    ASSERT_TRUE(runUntil([&] { return owned->phase() == TestPhase::download; })) << "deleted " << deleted;
    const int before = notified;
    if (deleted) {
      owned.reset();
    } else {
      owned->dispose();
    }
    // The run has to finish even though its controller may no longer exist, and without a further
    // notification.
    awaitTask(std::move(run), 3000);
    drainEvents();
    EXPECT_EQ(notified, before) << "deleted " << deleted;
  }
  EXPECT_TRUE(history.results().isEmpty());
}

TEST_F(SpeedTestControllerTest, FailuresEndTheRunWithTheirMessage) {
  TestServer::Options unavailable;
  unavailable.status = 503;
  const struct {
    const char* name;
    // Run right before each start instead of while the table is built, because each one changes
    // the server or service that the others use.
    std::function<void()> arrange;
    QString message;
  } cases[] = {
      {"server error", [&] { serve(unavailable); }, SpeedTestController::unreachableMessage},
      {"connection refused",
       [&] {
         service = {closedPort(), certificates->caFile()};
       },
       SpeedTestController::unreachableMessage},
      {"untrusted certificate",
       [&] {
         serve({});
         // Has to follow serve(), which sets the CA file back to the matching one.
         service.caFile = certificates->otherCaFile();
       },
       SpeedTestController::unreachableMessage},
      {"results database broken",
       [&] {
         serve({});
         // The whole measurement succeeds and only the saving fails, hence the generic message.
         // This case comes last because the table stays missing for the rest of the test.
         SqliteFile(dbPath).exec("DROP TABLE tests");
       },
       SpeedTestController::genericMessage},
  };
  for (const auto& c : cases) {
    c.arrange();
    seen.clear();
    // Marks where this case's log lines begin, so that failures logged by earlier cases are not
    // counted.
    const auto logLines = AppLog::instance().lines().size();
    awaitTask(controller.start(10));
    EXPECT_EQ(controller.phase(), TestPhase::failed) << c.name;
    EXPECT_EQ(controller.error(), c.message) << c.name;
    EXPECT_EQ(controller.live(), 0) << c.name;
    EXPECT_FALSE(controller.lastResult()) << c.name;
    EXPECT_EQ(seen.back().phase, TestPhase::failed) << c.name;
    const QStringList newLines = AppLog::instance().lines().mid(logLines);
    EXPECT_TRUE(newLines.filter(QRegularExpression(" E Speed test failed: .+")).size() == 1)
        << c.name << ": " << newLines.join('\n').toStdString();
  }
  EXPECT_TRUE(history.results().isEmpty());
}

// A network of "none" ends the run with a single notification, before any engine is made. Unlike
// the other failures it writes nothing to the log.
TEST_F(SpeedTestControllerTest, OfflineFailsWithoutMakingAnEngine) {
  host.reply("getNetworkType", "none");
  const auto logLines = AppLog::instance().lines().size();
  awaitTask(controller.start(10));
  EXPECT_EQ(controller.phase(), TestPhase::failed);
  EXPECT_EQ(controller.error(), SpeedTestController::offlineMessage);
  EXPECT_EQ(controller.network(), "none");
  EXPECT_TRUE(madeFor.empty());
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(AppLog::instance().lines().size(), logLines);
}

// A run cancelled mid-phase may finish only after a newer run has begun: its ending must not
// touch the newer run.
TEST_F(SpeedTestControllerTest, ANewerRunIsNotDisturbedByTheOneItReplaced) {
  serve({});
  // Long enough that the older run is still in its download when it is cancelled. The length is
  // shortened afterwards and applies only to the newer engine.
  phaseLength = 5s;
  auto older = controller.start(10);
  ASSERT_TRUE(runUntil([&] { return controller.phase() == TestPhase::download; }, 5000));
  controller.cancel();
  phaseLength = 600ms;
  // Drops the older run's snapshots and the cancel, so any later trace of the older run would
  // break the expected phase order.
  seen.clear();
  auto newer = controller.start(10);
  awaitTask(std::move(older));
  awaitTask(std::move(newer));

  EXPECT_EQ(madeFor.size(), 2u);
  EXPECT_EQ(phasesOf(seen), (std::vector<std::string>{"latency", "download", "upload", "done"}));
  // Two engines were made but one result is stored: the cancelled run saved nothing.
  ASSERT_EQ(history.results().size(), 1);
  EXPECT_EQ(controller.lastResult(), history.results().front());
}

// The user's start: a fake host reports the network; the hotspot question is answered by the test.
class SpeedTestLaunchTest : public SpeedTestControllerTest {
 protected:
  SpeedTestLaunchTest() {
    service = {closedPort(), certificates->caFile()};  // every started run ends at once
    // A value of its own, so that a 6 in madeFor shows that the seconds came from the settings.
    settings.setTestSeconds(6);
  }
  // The question is static and shared by the whole process. The replacements capture this fixture,
  // so they must not remain after it is destroyed.
  ~SpeedTestLaunchTest() override { SpeedTestLaunch::askHotspot = defaultQuestion; }

  // Counts the questions; each waits until the test sets `answer`.
  SpeedTestLaunch::HotspotQuestion question(std::optional<bool>& answer) {
    // The answer is captured by reference and read again after every wait, so it has to outlive
    // the launched task. Sleeping between reads lets the event loop run, and the test can then set
    // it.
    return [this, &answer](QWidget* screen) -> QCoro::Task<bool> {
      ++asked;
      EXPECT_EQ(screen, &this->screen);
      while (!answer) co_await QCoro::sleepFor(5ms);
      co_return *answer;
    };
  }

  // Copied while the fixture is built, before a test can replace the question.
  const SpeedTestLaunch::HotspotQuestion defaultQuestion = SpeedTestLaunch::askHotspot;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  SettingsController settings{preferences};
  QWidget screen;
  int asked = 0;
};

// The question appears only on a mobile network with the warning on. A closed screen stops the
// launch in any case, even on wi-fi where nothing would be asked.
TEST_F(SpeedTestLaunchTest, AsksBeforeTestingOverAHotspot) {
  const struct {
    const char* name;
    const char* network;
    bool warn;
    std::optional<bool> answer;
    bool screenGone;
    int asked;
    bool runs;
  } cases[] = {
      {"mobile, confirmed", "mobile", true, true, false, 1, true},
      {"mobile, declined", "mobile", true, false, false, 1, false},
      {"mobile, screen closed meanwhile", "mobile", true, true, true, 0, false},
      {"mobile, warning off", "mobile", false, true, false, 0, true},
      {"wi-fi", "wifi", true, true, false, 0, true},
      {"wi-fi, screen closed meanwhile", "wifi", true, true, true, 0, false},
  };
  for (const auto& c : cases) {
    host.reply("getNetworkType", c.network);
    settings.setWarnOnMobile(c.warn);
    std::optional<bool> answer = c.answer;
    SpeedTestLaunch::askHotspot = question(answer);
    asked = 0;
    madeFor.clear();
    auto gone = std::make_unique<QWidget>();
    // A QPointer, so the launch can notice that the screen has been deleted while it was waiting.
    const QPointer<QWidget> from = c.screenGone ? gone.get() : &screen;
    auto launch = SpeedTestLaunch::start(from, settings, controller);
    // Deleted after the start has begun but before it can go on to the question, which is why the
    // closed mobile case asks 0 times.
    if (c.screenGone) gone.reset();
    awaitTask(std::move(launch));
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(madeFor, c.runs ? std::vector<int>{6} : std::vector<int>{}) << c.name;
  }
}

TEST_F(SpeedTestLaunchTest, OneStartAtATimeAcrossTheProcess) {
  host.reply("getNetworkType", "mobile");
  std::optional<bool> answer;
  SpeedTestLaunch::askHotspot = question(answer);
  QWidget otherScreen;

  auto first = SpeedTestLaunch::start(&screen, settings, controller);
  ASSERT_TRUE(runUntil([&] { return asked == 1; }));
  // A different screen is refused too, so the limit holds for the process and not for each screen.
  awaitTask(SpeedTestLaunch::start(&otherScreen, settings, controller), 100);  // refused while the first asks
  answer = false;
  awaitTask(std::move(first));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(madeFor.empty());

  // The co_return is never reached, but it makes the lambda a coroutine: the exception then
  // travels through the task and not straight out of the call.
  SpeedTestLaunch::askHotspot = [this](QWidget*) -> QCoro::Task<bool> {
    ++asked;
    throw std::runtime_error("dialog failed");
    co_return true;
  };
  // The error reaches whoever awaits the launch, and the next start must still be possible
  // afterwards.
  EXPECT_THROW(awaitTask(SpeedTestLaunch::start(&screen, settings, controller)), std::runtime_error);
  EXPECT_EQ(asked, 2);

  answer = true;  // after a declined and a failed question, the next start asks again
  SpeedTestLaunch::askHotspot = question(answer);
  awaitTask(SpeedTestLaunch::start(&screen, settings, controller));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(madeFor, std::vector<int>{6});

  // Started directly on the controller, so this run adds the second 6 to madeFor without a
  // question; the refused launch adds nothing.
  auto running = controller.start(6);
  awaitTask(SpeedTestLaunch::start(&screen, settings, controller), 100);  // refused while the controller is busy
  awaitTask(std::move(running));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(madeFor, (std::vector<int>{6, 6}));
}

}  // namespace
