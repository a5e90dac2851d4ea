/*
 * Exercises the speed test page's layout rules and texts on their own, then the whole page in a
 * window. A page test opens the screen, often starts a run from the ring's circle or a button,
 * spins the event loop until the controller reaches a phase, and reads back what the widgets show.
 * Controllers, database and server are real and work asynchronously, so checks on a run follow a
 * drain of the event loop or a bounded wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/colos.h"
#include "app/core/format.h"
#include "app/core/settings_controller.h"
#include "app/elements/area_chart.h"
#include "app/features/live/live_controller.h"
#include "app/features/share/share_dialog.h"
#include "app/features/speedtest/added_delay.h"
#include "app/features/speedtest/done_parts.h"
#include "app/features/speedtest/go_circle.h"
#include "app/features/speedtest/loaded_latency_line.h"
#include "app/features/speedtest/metric_strip.h"
#include "app/features/speedtest/phase_cards.h"
#include "app/features/speedtest/quality_row.h"
#include "app/features/speedtest/recent_tests.h"
#include "app/features/speedtest/reveal.h"
#include "app/features/speedtest/ring_center.h"
#include "app/features/speedtest/rounded_action_button.h"
#include "app/features/speedtest/speed_test_screen.h"
#include "app/features/speedtest/test_ring.h"
#include "tests/app/core/fake_host.h"
#include "tests/app/features/speedtest/test_server.h"
#include "tests/support/await_task.h"
#include "tests/support/paint_counter.h"

using namespace std::chrono_literals;

namespace {

const QSize kWide{1120, 760};
const QSize kNarrow{420, 760};

// The names are indexed by the enum's numeric value, so the array has to follow the order of
// TestPhase and grow with it.
const char* nameOf(TestPhase phase) {
  static const char* const names[] = {"idle", "latency", "download", "upload", "done", "failed"};
  return names[static_cast<int>(phase)];
}

// Builds a finished test with speeds in Mbps and times in milliseconds. It is dated 30 hours back,
// so it does not fall on the current day, and its data volume is 50 × 1,048,576 bytes.
SpeedTestResult result(double download, double upload, double ping = 12, double jitter = 2) {
  SpeedTestResult made;
  made.time = QDateTime::currentDateTime().addSecs(-3600 * 30);
  made.download = download;
  made.upload = upload;
  made.ping = ping;
  made.jitter = jitter;
  made.net = QStringLiteral("wifi");
  made.dataUsed = 52'428'800;
  return made;
}

}  // namespace

// The wide layout's first case gives 920 × 5 ÷ 11, about 418.2, which lies between its limits of
// 180 and 460. The narrow limits are 160 and 340, and the lower one wins over the space available:
// a page 150 wide still gets a ring of 160.
TEST(SpeedTestScreenRules, RingSideFollowsThePageForBothLayouts) {
  EXPECT_NEAR(SpeedTestScreen::ringSide(true, 1000, 700, 48), 920.0 * 5 / 11, 1e-9);
  EXPECT_NEAR(SpeedTestScreen::ringSide(false, 360, 640, 32), 307.2, 1e-9);
  EXPECT_EQ(SpeedTestScreen::ringSide(true, 1400, 900, 64), 460);   // capped
  EXPECT_EQ(SpeedTestScreen::ringSide(true, 1000, 200, 48), 180);   // a short page keeps 180
  EXPECT_EQ(SpeedTestScreen::ringSide(false, 800, 1000, 48), 340);  // a narrow column keeps to 340
  EXPECT_EQ(SpeedTestScreen::ringSide(false, 150, 1000, 40), 160);  // and to at least 160
}

// Half the latency phase is 0.05, so that phase fills the first tenth. The download's midpoint of
// 0.325 fits a share of 0.45 after it: 0.1 + 0.45 × 0.5. Idle, done and failed ignore the progress
// passed in, and 32.5% is spoken as 33%.
TEST(SpeedTestScreenRules, OverallProgressAndItsSpokenValue) {
  const struct {
    TestPhase phase;
    double progress;
    double overall;
    QString text;
  } cases[] = {
      {TestPhase::idle, 0.7, 0, "0%"},          {TestPhase::latency, 0.5, 0.05, "5%"},
      {TestPhase::download, 0.5, 0.325, "33%"}, {TestPhase::upload, 1, 1, "100%"},
      {TestPhase::done, 0, 1, "100%"},          {TestPhase::failed, 0.9, 0, "0%"},
  };
  for (const auto& c : cases) {
    const double overall = TestRing::overallProgress(c.phase, c.progress);
    EXPECT_NEAR(overall, c.overall, 1e-12) << nameOf(c.phase);
    EXPECT_EQ(TestRing::progressText(overall), c.text) << nameOf(c.phase);
  }
}

// Streaming follows the download: 4K from 25, HD from 5, SD below. Gaming is Great at a ping of
// 29.9 with a jitter of 9.9, but a jitter of 10 makes it Good, and a ping of 70 is Laggy even
// without jitter. Calls weigh upload and ping: an upload of 3 is Great at 29.9 ms but only OK at
// 100 ms.
TEST(SpeedTestScreenRules, QualityRatingsAtTheirBoundaries) {
  const struct {
    double download, upload, ping, jitter;
    QString streaming, gaming, calls;
  } cases[] = {
      {25, 3, 29.9, 9.9, "4K", "Great", "Great"}, {24.9, 3.0, 29.9, 10.0, "HD", "Good", "Great"},
      {5, 3.0, 100, 0, "HD", "Laggy", "OK"},      {4.99, 0.99, 70, 0, "SD", "Laggy", "Poor"},
      {100, 1, 69.9, 50, "4K", "Good", "OK"},
  };
  for (const auto& c : cases) {
    const QList<QualityRating> ratings = QualityRating::of(result(c.download, c.upload, c.ping, c.jitter));
    ASSERT_EQ(ratings.size(), 3);
    EXPECT_EQ(ratings[0].rating, c.streaming) << c.download;
    EXPECT_EQ(ratings[1].rating, c.gaming) << c.ping << " / " << c.jitter;
    EXPECT_EQ(ratings[2].rating, c.calls) << c.upload << " / " << c.ping;
    EXPECT_EQ(ratings[0].poor, c.streaming == "SD");
    EXPECT_EQ(ratings[1].poor, c.gaming == "Laggy");
    EXPECT_EQ(ratings[2].poor, c.calls == "Poor");
  }
}

// The loaded line shows what was measured: a missing direction as "—", nothing at all without either.
TEST(SpeedTestScreenRules, TheLoadedLineShowsOnlyWhatWasMeasured) {
  const struct {
    std::optional<double> down, up;
    bool shown;
    const char* down_text;
    const char* up_text;
    const char* rating;
  } cases[] = {
      {48, 112, true, "↓&nbsp;48&nbsp;ms", "↑&nbsp;112&nbsp;ms", ">Moderate<"},
      {48, std::nullopt, true, "↓&nbsp;48&nbsp;ms", "↑&nbsp;—", ">Low<"},
      {std::nullopt, std::nullopt, false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.down) + " " + testing::PrintToString(c.up));
    SpeedTestResult result;
    // Against this idle ping, the download's 48 ms is 28 more and rates Low on its own; the
    // upload's 112 ms is 92 more and brings the rating to Moderate.
    result.ping = 20;
    result.loadedPingDown = c.down;
    result.loadedPingUp = c.up;
    QWidget window;
    auto* line = new LoadedLatencyLine(&window);
    line->showResult(result);
    // The window is never shown, so isVisible would be false in each case. isVisibleTo tells
    // whether the line would appear along with its window.
    EXPECT_EQ(line->isVisibleTo(&window), c.shown);
    if (!c.shown) continue;
    for (const char* piece : {c.down_text, c.up_text, c.rating})
      EXPECT_TRUE(line->text().contains(QString::fromUtf8(piece))) << piece << " in " << line->text().toStdString();
  }
}

// 12,000 Mbps is shown in Gbps, which is not the column's unit, so the unit is written out; 1200
// stays in Mbps and goes without. In MB/s, 12,000,000,000 ÷ 8 ÷ 1,048,576 is about 1430.5, shown
// as 1431.
TEST(SpeedTestScreenRules, RecentRowsShowTheUnitOnlyWhereItDiffersFromTheColumn) {
  const struct {
    TestUnit unit;
    double mbps;
    QString download;
  } cases[] = {
      {TestUnit::mbps, 12000, "↓ 12.0 Gbps"},
      {TestUnit::mbps, 1200, "↓ 1200"},
      {TestUnit::mbs, 12000, "↓ 1431"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecentRowTexts::of(result(c.mbps, 10), c.unit, true).download, c.download) << c.mbps;
  EXPECT_EQ(RecentRowTexts::of(result(1, 1, 9.94), TestUnit::mbps, true).ping, "9.9 ms");
  EXPECT_EQ(RecentRowTexts::of(result(1, 1, 10.5), TestUnit::mbps, true).ping, "11 ms");
}

// The screen in a window, over real controllers: settings in a file of their own, a real results
// database, and speed tests that measure a local HTTPS server with a certificate authority made for
// the test; the host is a fake on the real channels.
class SpeedTestScreenTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { certificates = new TestCertificates; }
  static void TearDownTestSuite() { delete certificates; }

  // The host's answers are set before a test opens the page or starts a run. Results load
  // asynchronously, so the loop is spun until they are there and a test can add or read them at
  // once. The default server can be replaced later with serve.
  SpeedTestScreenTest() {
    host.reply("getNetworkType", "wifi");
    for (const char* method : {"setConfig", "startMeter", "stopMeter", "isMeterRunning"}) host.reply(method, true);
    host.reply("hasMobileData", false);
    EXPECT_TRUE(runUntil([&] { return history.loaded(); }));
    serve({});
  }

  // The widgets go first because they show the controllers' state. The controllers are then
  // disposed of while the database, settings and server still exist, since members are destroyed
  // only after this body.
  ~SpeedTestScreenTest() override {
    window.reset();
    controller.dispose();
    live.dispose();
  }

  // Replaces the server and the address given to new engines. The controller's factory reads
  // service and phaseLength each time it is called, so a later run uses the new values without a
  // new controller.
  void serve(TestServer::Options options) {
    server = std::make_unique<TestServer>(*certificates, std::move(options));
    service = {server->base(), certificates->caFile()};
  }

  // The controllers are provided and the scope is attached to the window before the screen is
  // created inside it, so they are in place from the start. Zero margins give the screen the
  // window's full size, so the two test sizes are also the page's sizes.
  void open(QSize size) {
    scope.provideValue(settings);
    scope.provideValue(history);
    scope.provideValue(controller);
    scope.provideValue(live);
    window = std::make_unique<QWidget>();
    scope.attach(window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new SpeedTestScreen(window.get());
    layout->addWidget(screen);
    window->resize(size);
    window->show();
    drainEvents();
  }

  void resize(QSize size) {
    window->resize(size);
    drainEvents();
  }

  // Runs the event loop until the controller is in `phase`.
  void reach(TestPhase phase) {
    // On a timeout ASSERT_TRUE leaves only this helper: the test is marked as failed, but the
    // caller goes on with its next line.
    ASSERT_TRUE(runUntil([&] { return controller.phase() == phase; }, 15000)) << nameOf(phase);
  }

  template <typename T>
  T* inBottom(const char* name) const {
    // A null name matches a child of any name, so the type alone picks it. The result is null both
    // when the page has no bottom control and when that control holds no such child.
    return screen->bottomControl() ? screen->bottomControl()->findChild<T*>(name) : nullptr;
  }
  RoundedActionButton* bottomButton() const { return inBottom<RoundedActionButton>(nullptr); }
  // After a finished run, item 0 is the label, item 1 the number of the download rate and item 3
  // the upload rate.
  QStringList middle() const { return screen->ring()->center()->texts(); }
  bool above(const QWidget* a, const QWidget* b) const {
    return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y();
  }

  static inline TestCertificates* certificates = nullptr;
  FakeHost host;
  // The order of these members matters. The directory exists before the files opened in it and
  // outlives their users, and the history is built before the controller that is given it.
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  SettingsController settings{preferences};
  HistoryController history{awaitTask(HistoryDb::open(dir.filePath("speed_tests.db")))};
  std::unique_ptr<TestServer> server;
  SpeedTestService service;
  std::chrono::milliseconds phaseLength = 1500ms;
  SpeedTestController controller{history,
                                 [this](int) { return std::make_shared<SpeedTestEngine>(phaseLength, service); }};
  LiveController live;
  ControllerScope scope;
  std::unique_ptr<QWidget> window;
  SpeedTestScreen* screen = nullptr;
};

TEST_F(SpeedTestScreenTest, IdleWithoutResultsOnlyExplainsInBothLayouts) {
  open(kNarrow);
  // One page is resized instead of being built twice, so the switch between layouts is covered
  // too. The wide page explains itself in the recent tests and the narrow one in the phase card;
  // the other of the two is hidden.
  for (const QSize size : {kNarrow, kWide}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    resize(size);
    const bool wide = size == kWide;
    EXPECT_EQ(screen->isWide(), wide);
    EXPECT_EQ(screen->ring()->center()->phase(), TestPhase::idle);
    EXPECT_TRUE(screen->ring()->center()->goCircle()->isVisibleTo(screen));
    EXPECT_EQ(screen->serverText(), SpeedTestScreen::idleServer);
    EXPECT_EQ(screen->recentTests()->isVisibleTo(screen), wide);
    EXPECT_EQ(screen->phaseCard()->isVisibleTo(screen), !wide);
    if (wide) {
      EXPECT_FALSE(screen->recentTests()->hasCard());
      EXPECT_EQ(screen->recentTests()->texts(), (QStringList{LastResult::explanation, RecentTests::hint}));
    } else {
      auto* last = qobject_cast<LastResult*>(screen->phaseCard()->current());
      ASSERT_NE(last, nullptr);
      EXPECT_FALSE(last->hasResult());
    }
    EXPECT_EQ(bottomButton(), nullptr);
    EXPECT_EQ(screen->doneActions()->content(), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(screen->metrics()->cell(i)->isHighlighted()) << i;
    EXPECT_EQ(screen->metrics()->cell(2)->value(), "--");
    EXPECT_EQ(screen->metrics()->cell(2)->unit(), "Mbps");
  }
  settings.setTestUnit(TestUnit::mbs);
  drainEvents();
  EXPECT_EQ(screen->metrics()->cell(3)->unit(), "MB/s") << "the unit name stands in for a missing value";
}

TEST_F(SpeedTestScreenTest, IdleWithResultsShowsTheNewestInBothLayouts) {
  // Each result is a minute later than the one before, so the last one, with 107, is the newest
  // and must lead the list. The eight results also have to fill it to kMaxRows.
  for (int i = 0; i < 8; ++i) {
    SpeedTestResult older = result(100 + i, 20);
    older.time = older.time.addSecs(60 * i);
    awaitTask(history.add(older));
  }
  open(kWide);
  RecentTests* recent = screen->recentTests();
  ASSERT_TRUE(recent->hasCard());
  EXPECT_EQ(recent->rows().size(), RecentTests::kMaxRows);
  EXPECT_EQ(recent->rows().front()->texts().download, "↓ 107.0");
  EXPECT_EQ(recent->unitName(), "Mbps");
  EXPECT_TRUE(recent->texts().contains(RecentTests::hint));
  const double scale = recent->rows().front()->textScale();
  for (const RecentRow* row : recent->rows()) EXPECT_EQ(row->textScale(), scale) << "one scale for all rows";

  resize(kNarrow);
  auto* last = qobject_cast<LastResult*>(screen->phaseCard()->current());
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(last->hasResult());
  EXPECT_EQ(last->when(), LastResult::whenText(history.results().front()));
  EXPECT_EQ(last->speeds(), "107.0 20.0");
}

TEST_F(SpeedTestScreenTest, AWholeRunShowsEachPhaseAndTheRatedResult) {
  open(kNarrow);
  QWidget* page = screen->scrollArea()->widget();
  // A snapshot of the page at one change of the controller. The snapshots are checked after the
  // run, so even a state that is soon replaced gets examined.
  struct Seen {
    TestPhase phase;
    QString label;  // the first text in the ring's middle
    bool cancel;
    std::optional<PhaseCard::Kind> card;
    QString legend, placeholder;
    qsizetype upSamples;
    std::array<bool, 4> lit;
    QString network;
    bool loadedShown;
  };
  std::vector<Seen> seen;
  QWidget* graphCard = nullptr;
  bool graphKept = true;
  // Qt calls slots in the order in which they were connected. Connected after the page was built,
  // this one can see the widgets as the page's own handlers left them.
  QObject::connect(&controller, &SpeedTestController::changed, screen, [&] {
    auto* graph = qobject_cast<GraphCard*>(screen->phaseCard()->current());
    // The first graph card seen after the latency phase is remembered, and each later one has to
    // be the same object.
    if (graph && controller.phase() != TestPhase::latency) graphKept &= graphCard == nullptr || graph == graphCard;
    if (graph && controller.phase() != TestPhase::latency) graphCard = graph;
    const RoundedActionButton* button = bottomButton();
    std::array<bool, 4> lit{};
    for (int i = 0; i < 4; ++i) lit[size_t(i)] = screen->metrics()->cell(i)->isHighlighted();
    seen.push_back({controller.phase(), middle().value(0), button && button->text() == "Cancel",
                    screen->phaseCard()->kind(), graph ? graph->legend()->label() : QString(),
                    graph ? graph->liveGraph()->placeholder() : QString(), controller.upSamples().size(), lit,
                    screen->networkText(), screen->metrics()->loadedLatency()->isVisibleTo(screen)});
  });

  RingCenter* centre = screen->ring()->center();
  const PaintCounter centrePaints(centre);
  centre->goCircle()->activate();
  reach(TestPhase::done);
  drainEvents(500);
  // A repaint as wide as the middle but less than half as high covers a strip, not the whole
  // widget. That tells an update of the rate from a full repaint.
  const auto lineOnly = [&](const QRect& area) {
    return area.width() == centre->width() && area.height() < centre->height() / 2;
  };
  EXPECT_TRUE(std::ranges::any_of(centrePaints.areas, lineOnly)) << "a gliding rate repaints only its own line";

  const std::map<TestPhase, QString> labels{{TestPhase::latency, "PING"},
                                            {TestPhase::download, "DOWNLOAD"},
                                            {TestPhase::upload, "UPLOAD"},
                                            {TestPhase::done, "COMPLETE"}};
  std::set<TestPhase> phases;
  for (const Seen& s : seen) {
    SCOPED_TRACE(nameOf(s.phase));
    phases.insert(s.phase);
    EXPECT_EQ(s.label, labels.at(s.phase));
    EXPECT_EQ(s.cancel, s.phase != TestPhase::done);
    EXPECT_EQ(s.card, PhaseCard::Kind::graph);
    EXPECT_EQ(s.network, QStringLiteral("Wi\u2011Fi"));
    EXPECT_EQ(s.loadedShown, s.phase == TestPhase::done);
    // Cells 0, 2 and 3 light up for latency, download and upload. Cell 1 stays dark throughout,
    // and once the run is done none is lit.
    EXPECT_EQ(s.lit, (std::array<bool, 4>{s.phase == TestPhase::latency, false, s.phase == TestPhase::download,
                                          s.phase == TestPhase::upload}));
    if (s.phase == TestPhase::latency) {
      EXPECT_EQ(s.placeholder, "Measuring latency…");
    } else if (s.phase == TestPhase::download) {
      EXPECT_EQ(s.legend, "Download");
    } else if (s.phase == TestPhase::upload) {
      EXPECT_EQ(s.legend, "Upload");
      // The placeholder stays until the second upload sample arrives and must be gone from then
      // on.
      EXPECT_EQ(s.placeholder, s.upSamples < 2 ? QStringLiteral("Starting…") : QString())
          << s.upSamples << " upload points";
    }
  }
  // The loop above checks only the phases that were seen, so this makes sure that none of the four
  // was missed.
  EXPECT_EQ(phases, (std::set<TestPhase>{TestPhase::latency, TestPhase::download, TestPhase::upload, TestPhase::done}));
  EXPECT_TRUE(graphKept) << "ticks update the graph card in place";
  EXPECT_EQ(screen->scrollArea()->widget(), page) << "the page is never laid out anew during a run";

  // Done: the final rates, both graphs, the buttons and the ratings of the saved result.
  ASSERT_TRUE(controller.lastResult());
  const SpeedTestResult& saved = *controller.lastResult();
  EXPECT_EQ(screen->ring()->progressText(), "100%");
  // The final download counts up over 1.2 s; on a busy machine it may still be counting here.
  const QString finalDownload = formatTestSpeed(TestUnit::mbps, saved.download).number;
  EXPECT_TRUE(runUntil([&] { return middle().value(1) == finalDownload; }))
      << middle().value(1).toStdString() << " shown, " << finalDownload.toStdString() << " saved";
  EXPECT_EQ(middle().value(3), formatTestSpeed(TestUnit::mbps, saved.upload).toString());
  auto* graph = qobject_cast<GraphCard*>(screen->phaseCard()->current());
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(graph->isDone());
  EXPECT_EQ(graph->downloadHalf()->value(), testSpeedValue(TestUnit::mbps, saved.download));
  // The finished graph is drawn only from four points up. A slow machine may deliver fewer, so the
  // expectation follows the controller's count instead of assuming a curve.
  EXPECT_EQ(graph->downloadHalf()->graph()->isDrawing(), controller.downSamples().size() >= 4)
      << controller.downSamples().size() << " download points";
  EXPECT_EQ(graph->uploadHalf()->graph()->isDrawing(), controller.upSamples().size() >= 4)
      << controller.upSamples().size() << " upload points";
  EXPECT_EQ(screen->metrics()->cell(2)->value(), formatTestSpeed(TestUnit::mbps, saved.download).number);
  EXPECT_EQ(screen->serverText(), QStringLiteral("Cloudflare · ") + serverLabel("FRA"));

  auto* actions = qobject_cast<DoneActions*>(screen->doneActions()->content());
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->testAgain()->isVisibleTo(screen));
  EXPECT_TRUE(actions->hasResult());
  ASSERT_TRUE(actions->share()->isVisibleTo(screen)) << "a saved result can be shared";
  actions->share()->click();
  ShareImageDialog* dialog = ShareImageDialog::current(screen);
  ASSERT_NE(dialog, nullptr) << "Share result opens the share dialog";
  // Deleted here so that the dialog is not left open over the page for the steps that follow.
  delete dialog;
  auto* footer = inBottom<DoneFooter>(nullptr);
  ASSERT_NE(footer, nullptr);
  ASSERT_NE(footer->quality(), nullptr);
  EXPECT_EQ(footer->quality()->badges().size(), 3);
  EXPECT_EQ(footer->detail(), QStringLiteral("Wi\u2011Fi · ") + formatBytes(double(saved.dataUsed)) + " used");

  // Under the measurements: the latency under load, its rating explained as bufferbloat.
  ASSERT_TRUE(saved.loadedPingDown && saved.loadedPingUp) << "1.5 s phases take several samples each";
  const LoadedLatencyLine* loaded = screen->metrics()->loadedLatency();
  EXPECT_EQ(loaded->accessibleName(), AddedDelayRating::spoken(saved));
  EXPECT_EQ(loaded->accessibleDescription(), AddedDelayRating::explanation(saved));
  EXPECT_EQ(loaded->toolTip(), loaded->accessibleDescription());

  // "Test again" starts the next run, which scrolls the page back to its top.
  screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
  actions->testAgain()->click();
  reach(TestPhase::latency);
  // The page was moved to its end before the click, so a position of 0 shows that the new run
  // scrolled it back. The wait allows for a scroll that takes some time.
  EXPECT_TRUE(runUntil([&] { return screen->scrollArea()->verticalScrollBar()->value() == 0; }, 2000));
  controller.cancel();
}

TEST_F(SpeedTestScreenTest, AFailedRunShowsTheErrorAndTryAgainUnderTheRing) {
  TestServer::Options unavailable;
  unavailable.status = 503;
  // The server is replaced before the run starts. Its 503 does not stop the latency phase, because
  // the engine's probe takes an error status as an answer; the run fails once a transfer phase
  // meets it.
  serve(unavailable);
  open(kNarrow);
  screen->ring()->center()->goCircle()->activate();
  reach(TestPhase::failed);
  drainEvents();

  EXPECT_EQ(middle(), (QStringList{"Test failed"}));
  EXPECT_EQ(screen->ring()->progressText(), "0%");
  auto* error = qobject_cast<ErrorCard*>(screen->phaseCard()->current());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message(), SpeedTestController::unreachableMessage);
  RoundedActionButton* again = bottomButton();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->text(), "Try again");
  EXPECT_EQ(again->look(), RoundedActionButton::Look::filled);
  EXPECT_TRUE(above(again, screen->phaseCard())) << "on a narrow page the button sits right under the ring";

  // On the wide page a failure keeps its card visible and hides the recent tests, unlike the idle
  // page, which does the reverse.
  resize(kWide);
  EXPECT_TRUE(screen->phaseCard()->isVisibleTo(screen));
  EXPECT_FALSE(screen->recentTests()->isVisibleTo(screen));

  // With a working server in place, trying again gets past the failure on the same controller. The
  // button is looked up afresh because the resize may have replaced it.
  serve({});
  again = bottomButton();
  ASSERT_NE(again, nullptr);
  again->click();
  reach(TestPhase::latency);
  controller.cancel();
}

TEST_F(SpeedTestScreenTest, CancelInEveryPhaseReturnsToTheIdlePage) {
  // Phases of 3 s leave time to find and click Cancel before the phase ends by itself. The length
  // is set before the first run because an engine receives it when it is created.
  phaseLength = 3s;
  open(kNarrow);
  for (const TestPhase phase : {TestPhase::latency, TestPhase::download, TestPhase::upload}) {
    SCOPED_TRACE(nameOf(phase));
    screen->ring()->center()->goCircle()->activate();
    reach(phase);
    drainEvents();
    RoundedActionButton* cancel = bottomButton();
    ASSERT_NE(cancel, nullptr);
    ASSERT_EQ(cancel->text(), "Cancel");
    cancel->click();
    reach(TestPhase::idle);
    drainEvents(600);
    EXPECT_EQ(screen->ring()->center()->phase(), TestPhase::idle);
    EXPECT_TRUE(screen->ring()->center()->goCircle()->isVisibleTo(screen));
    EXPECT_EQ(screen->ring()->progressText(), "0%");
    EXPECT_EQ(screen->phaseCard()->kind(), PhaseCard::Kind::lastResult);
    EXPECT_EQ(bottomButton(), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(screen->metrics()->cell(i)->isHighlighted()) << i;
  }
  // None of the three cancelled runs leaves a result, not even the last, whose download had
  // already finished.
  EXPECT_TRUE(history.results().isEmpty());
}

TEST_F(SpeedTestScreenTest, TheGoCircleAnswersTheKeyboardAndNamesItself) {
  open(kWide);
  GoCircle* go = screen->ring()->center()->goCircle();
  EXPECT_EQ(go->accessibleName(), "Start speed test");
  EXPECT_EQ(go->focusPolicy(), Qt::StrongFocus);
  EXPECT_TRUE(go->isBreathing());
  // Each key has to start a run from the idle page, so the first run is cancelled and idle is
  // reached again before the second key is tried. Focus is set anew each time because the run may
  // have moved it.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    go->setFocus();
    QTest::keyClick(go, key);
    reach(TestPhase::latency);
    controller.cancel();
    reach(TestPhase::idle);
    drainEvents(400);
  }
  EXPECT_EQ(screen->ring()->accessibleName(), "Speed test progress");
}
