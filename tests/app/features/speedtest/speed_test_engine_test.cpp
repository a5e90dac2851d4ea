/*
 * Runs the engine's latency, download and upload measurements against a loopback HTTPS server that
 * can return an error status, cap its responses or hold back its replies. Tests await an engine
 * task on the event loop, then compare the engine's byte count and server details with the
 * server's counters or with fixed values. Download and upload share one worker thread that
 * outlives a phase, so tests that start a transfer end by cancelling the engine and waiting for
 * that thread to exit.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/core/app_log.h"
#include "app/core/crash_reporting.h"
#include "app/features/speedtest/speed_test_engine.h"
#include "tests/app/features/speedtest/test_server.h"
#include "tests/support/await_task.h"

using namespace std::chrono_literals;

namespace {

class SpeedTestEngineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { certificates = new TestCertificates; }
  static void TearDownTestSuite() { delete certificates; }

  // A phase that must see a failure: long enough for a refused handshake or an error status to arrive
  // on a loaded machine under the sanitizers, since a phase that ends first without one reports 0.
  static constexpr auto failingPhase = 3s;

  static SpeedTestService serviceAt(const TestServer& server) { return {server.base(), certificates->caFile()}; }

  // A loopback port that refuses connections.
  static QUrl closedPort() {
    // Listening without a port number lets the system choose a free one. The listener closes when
    // the function returns, which is what makes later connections fail, so the port has to be read
    // before that.
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(listener.serverPort()));
  }

  // Ends the test's worker thread before the next test starts.
  static void finish(SpeedTestEngine& engine) {
    // The thread may still be running when cancel returns, hence the wait of up to five seconds.
    // An engine that started no transfer may have no worker to wait for.
    engine.cancel();
    if (engine.transfers) {
      EXPECT_TRUE(runUntil([&] { return engine.transfers->exited(); }, 5000));
    }
  }

  // Runs a phase that is expected to throw and returns the kind of its error. If the phase ends
  // normally, the failure is recorded first and the returned kind only satisfies the signature.
  static SpeedTestError::Kind failureKind(QCoro::Task<double> task) {
    try {
      awaitTask(std::move(task));
    } catch (const SpeedTestError& error) {
      return error.kind;
    }
    ADD_FAILURE() << "the phase did not fail";
    return SpeedTestError::Kind::state;
  }

  static inline TestCertificates* certificates = nullptr;
};

TEST_F(SpeedTestEngineTest, LatencyTimesSixteenHandshakesAfterTheProbe) {
  TestServer server(*certificates, {});
  SpeedTestEngine engine(1s, serviceAt(server));
  std::vector<double> fractions;
  const Latency latency = awaitTask(engine.measureLatency([&](double fraction, double sample) {
    fractions.push_back(fraction);
    EXPECT_GT(sample, 0);
  }));
  // One call per measured handshake makes the fractions climb in steps of 1 ÷ 16, from 0.0625 to
  // 1.0.
  ASSERT_EQ(fractions.size(), 16u);
  EXPECT_EQ(fractions.front(), 0.0625);
  EXPECT_EQ(fractions.back(), 1.0);
  EXPECT_GT(latency.ping, 0);
  EXPECT_GE(latency.jitter, 0);
  EXPECT_LT(latency.ping, 1000);
  EXPECT_EQ(engine.colo, "FRA");
  EXPECT_EQ(engine.city, "Frankfurt");
  EXPECT_EQ(engine.ip, "203.0.113.7");
  // The total is 600 + 4080 = 4680 bytes: 600 once and 240 seventeen times, one more than the
  // sixteen samples reported. It is compared exactly, so a different number of handshakes changes
  // it.
  EXPECT_EQ(engine.dataUsed, 600 + 17 * 240);
  EXPECT_TRUE(engine.clients.empty()) << "the probe's client is closed";
  EXPECT_EQ(server.downloads, 1);
}

TEST_F(SpeedTestEngineTest, LatencyFailsOnAnUnreachableOrUntrustedServer) {
  TestServer server(*certificates, {});
  // The cases fail at different steps: the first gets no connection, the other two connect but
  // reject the certificate. The error kinds have to keep these apart.
  const struct {
    const char* name;
    SpeedTestService service;
    SpeedTestError::Kind kind;
  } cases[] = {
      {"connection refused", {closedPort(), certificates->caFile()}, SpeedTestError::Kind::socket},
      {"certificate from another CA", {server.base(), certificates->otherCaFile()}, SpeedTestError::Kind::tls},
      {"system CAs only", {server.base(), {}}, SpeedTestError::Kind::tls},
  };
  for (const auto& c : cases) {
    SpeedTestEngine engine(1s, c.service);
    try {
      awaitTask(engine.measureLatency([](double, double) {}));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const SpeedTestError& error) {
      EXPECT_EQ(error.kind, c.kind) << c.name << ": " << error.what();
    }
    EXPECT_TRUE(engine.clients.empty()) << c.name;
    EXPECT_EQ(engine.dataUsed, 0) << c.name;
  }
  EXPECT_EQ(server.downloads, 0) << "no request reaches the server without a trusted certificate";
}

// The probe needs only an answer: a busy server's 429 or 503 still names the data centre, counts as
// data used, and the latency is measured as usual.
TEST_F(SpeedTestEngineTest, LatencyGoesOnWhenTheProbeIsAnsweredWithAnErrorStatus) {
  for (const int status : {429, 503}) {
    SCOPED_TRACE(status);
    TestServer::Options options;
    options.status = status;
    TestServer server(*certificates, options);
    SpeedTestEngine engine(1s, serviceAt(server));
    int samples = 0;
    const Latency latency = awaitTask(engine.measureLatency([&](double, double) { ++samples; }));
    EXPECT_EQ(samples, 16);
    EXPECT_GT(latency.ping, 0);
    EXPECT_EQ(engine.colo, "FRA");
    EXPECT_EQ(engine.city, "Frankfurt");
    EXPECT_EQ(engine.ip, "203.0.113.7");
    // The error body comes on top of the 4680 bytes counted after a successful probe.
    EXPECT_EQ(engine.dataUsed, 600 + qint64(TestServer::errorBody.size()) + 17 * 240);
    EXPECT_TRUE(engine.clients.empty());
    EXPECT_EQ(server.downloads, 1);
  }
}

TEST_F(SpeedTestEngineTest, DownloadCountsEveryByteTheServerSent) {
  TestServer::Options options;
  options.downloadCap = 300'000;  // per response; then the server holds the connection open
  TestServer server(*certificates, options);
  SpeedTestEngine engine(1000ms, serviceAt(server));
  std::vector<double> fractions;
  awaitTask(engine.measureDownload([&](double rate, double fraction) {
    EXPECT_GE(rate, 0);
    fractions.push_back(fraction);
  }));
  // Six streams each receive one capped response, so the sum is 6 × 300,000 = 1,800,000 bytes
  // whatever the speed, provided they all arrive within the one-second phase.
  EXPECT_EQ(engine.dataUsed, 6 * options.downloadCap);
  EXPECT_EQ(engine.dataUsed, server.bytesSent);
  EXPECT_EQ(server.downloads, 6) << "one request per stream: each is still open when the phase ends";
  EXPECT_GE(fractions.size(), 4u);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_EQ(engine.colo, "FRA") << "the transfer's headers reach the engine";
  finish(engine);
}

TEST_F(SpeedTestEngineTest, UploadCountsEveryByteTheServerReceived) {
  TestServer::Options options;
  options.holdUploadReply = true;  // each stream sends one whole first body and waits for the reply
  TestServer server(*certificates, options);
  SpeedTestEngine engine(1000ms, serviceAt(server));
  awaitTask(engine.measureUpload([](double, double) {}));
  // Six first bodies of 524,288 bytes make 3,145,728. If replies were sent, a stream could go on
  // to another body and the sum would vary with the speed.
  EXPECT_EQ(engine.dataUsed, 6 * 524'288);
  // The server may still be reading when the phase ends, so its count gets up to two seconds to
  // catch up with the engine's.
  EXPECT_TRUE(runUntil([&] { return server.bytesReceived == engine.dataUsed; }, 2000))
      << server.bytesReceived << " received, " << engine.dataUsed << " counted";
  finish(engine);
}

TEST_F(SpeedTestEngineTest, DownloadThenUploadMeasureARateOnOneWorker) {
  TestServer server(*certificates, {});
  // Leaves 2.5 s after the 1.5 s warm-up: with four sanitizer suites sharing two cores, the server's
  // thread has been seen to send nothing for a whole second.
  SpeedTestEngine engine(4000ms, serviceAt(server));
  double liveMax = 0;
  const double down =
      awaitTask(engine.measureDownload([&](double rate, double) { liveMax = std::max(liveMax, rate); }));
  // Kept only to compare addresses: the upload must find the worker that the download used.
  const auto* worker = engine.transfers.get();
  const double up = awaitTask(engine.measureUpload([](double, double) {}));
  EXPECT_GT(down, 0);
  EXPECT_GT(liveMax, 0);
  EXPECT_GT(up, 0);
  EXPECT_EQ(engine.transfers.get(), worker) << "one worker thread serves both directions";
  EXPECT_GT(engine.dataUsed, 0);
  finish(engine);
}

TEST_F(SpeedTestEngineTest, CancelEndsEveryStreamPromptly) {
  for (const bool upload : {false, true}) {
    TestServer server(*certificates, {});
    SpeedTestEngine engine(30s, serviceAt(server));
    // A QCoro task starts running as soon as it is created, so the phase is already moving bytes
    // while events are drained for 700 ms.
    auto phase = upload ? engine.measureUpload([](double, double) {}) : engine.measureDownload([](double, double) {});
    drainEvents(700);
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    engine.cancel();
    // A cancelled phase ends normally with a rate of 0.0 instead of throwing. The 2 s bound is far
    // below the 30 s phase, so a phase that merely ran to its end could not pass.
    EXPECT_EQ(awaitTask(std::move(phase), 5000), 0.0) << "upload " << upload;
    EXPECT_LT(sinceCancel.elapsed(), 2000) << "upload " << upload;
    EXPECT_GT(engine.dataUsed, 0) << "the bytes moved before the cancel still count";
    EXPECT_TRUE(runUntil([&] { return engine.transfers->exited(); }, 3000));
  }
}

// An error that escaped the worker's handlers takes the App's path for uncaught errors: logged as an
// error, then reported while crash reports are on. The worker goes on serving phases.
TEST_F(SpeedTestEngineTest, AWorkerErrorIsLoggedAndReportedLikeAnyUncaughtError) {
  // Declared first so that it is destroyed last: the preferences file and the reports live inside
  // it.
  QTemporaryDir dir;
  engine::PreferencesStore preferences(dir.filePath("app.json"));
  AppLog::instance().installHooks();
  awaitTask(CrashReporting::init(preferences, CrashReportingClient::platform(dir.filePath("reports"))));

  TestServer server(*certificates, {});
  SpeedTestEngine engine(800ms, serviceAt(server));
  // A phase runs first so that the engine has a worker object to receive the error below.
  awaitTask(engine.measureDownload([](double, double) {}));
  engine.transfers->_receive(UncaughtError{"std::bad_alloc", "#0 TransferWorker::_handle"});

  const QStringList log = AppLog::instance().lines();
  // The message and its stack take two log lines. They are read from the end because other lines
  // may come before them.
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[log.size() - 2].endsWith(" E Uncaught error: std::bad_alloc")) << log[log.size() - 2].toStdString();
  EXPECT_EQ(log.last(), "    #0 TransferWorker::_handle");
  const QStringList reports = QDir(dir.filePath("reports")).entryList({"*.json"}, QDir::Files);
  ASSERT_EQ(reports.size(), 1);
  QFile report(QDir(dir.filePath("reports")).filePath(reports.first()));
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  EXPECT_TRUE(report.readAll().contains("std::bad_alloc"));

  EXPECT_FALSE(engine.transfers->exited());
  EXPECT_GT(awaitTask(engine.measureUpload([](double, double) {})), 0);
  finish(engine);
  // The hooks are static and would stay set for later tests, after this test's report directory is
  // gone, so they are cleared once the worker has exited.
  CrashReporting::resetForTests();
  ErrorHooks::onToolkitError = nullptr;
  ErrorHooks::onUncaughtError = nullptr;
}

TEST_F(SpeedTestEngineTest, PhasesFailOnServerErrorsAndRefusedConnections) {
  TestServer::Options unavailable;
  unavailable.status = 503;
  TestServer failing(*certificates, unavailable);
  // The 503 that the latency probe accepts as an answer ends a transfer phase with an http error,
  // in both directions. The second engine of each round meets a closed port instead, which must
  // come out as socket.
  for (const bool upload : {false, true}) {
    SpeedTestEngine engine(failingPhase, serviceAt(failing));
    auto phase = upload ? engine.measureUpload([](double, double) {}) : engine.measureDownload([](double, double) {});
    try {
      awaitTask(std::move(phase));
      ADD_FAILURE() << "no error, upload " << upload;
    } catch (const SpeedTestError& error) {
      EXPECT_EQ(error.kind, SpeedTestError::Kind::http);
      EXPECT_TRUE(QString(error.what()).startsWith("HTTP 503")) << error.what();
    }
    finish(engine);

    SpeedTestEngine refused(failingPhase, {closedPort(), certificates->caFile()});
    EXPECT_EQ(failureKind(upload ? refused.measureUpload([](double, double) {})
                                 : refused.measureDownload([](double, double) {})),
              SpeedTestError::Kind::socket);
    finish(refused);
  }
}

// Uses the HTTP client without an engine. The head arrives but none of the 1000 requested bytes
// do, so the 300 ms stage limit ends the request; the recorded status of 200 shows that the limit
// struck after the head.
TEST_F(SpeedTestEngineTest, ARequestStallingAfterItsHeadRunsIntoItsStageLimit) {
  TestServer::Options stalled;
  stalled.downloadCap = 0;  // the head, then nothing
  TestServer server(*certificates, stalled);
  HttpClient client(certificates->caFile());
  HttpRequest request;
  request.url = QUrl(server.base().toString() + "/__down?bytes=1000");
  request.stageLimit = 300ms;
  long status = 0;
  request.onHead = [&](const HttpHead& head) { status = head.status; };
  const auto transfer = client.start(std::move(request));
  // Wraps the transfer's result in a task that awaitTask can run. The pointer is taken by value so
  // that the coroutine's frame keeps the transfer alive while it is suspended.
  const auto finished = [](std::shared_ptr<HttpTransfer> t) -> QCoro::Task<HttpHead> { co_return co_await t->result; };
  QElapsedTimer stopwatch;
  stopwatch.start();
  try {
    awaitTask(finished(transfer));
    ADD_FAILURE() << "the stalled body did not time out";
  } catch (const SpeedTestError& error) {
    EXPECT_EQ(error.kind, SpeedTestError::Kind::timeout) << error.what();
  }
  EXPECT_EQ(status, 200);
  EXPECT_LT(stopwatch.elapsed(), 2000);
}

TEST_F(SpeedTestEngineTest, AnUntrustedServerGetsNoTransfer) {
  TestServer server(*certificates, {});
  // Six refused handshakes against a starved server thread took over 3 s under the sanitizers on a
  // busy machine.
  SpeedTestEngine engine(3 * failingPhase, {server.base(), certificates->otherCaFile()});
  EXPECT_EQ(failureKind(engine.measureDownload([](double, double) {})), SpeedTestError::Kind::tls);
  EXPECT_EQ(server.downloads, 0);
  finish(engine);
}

}  // namespace
