/*
 * Runs AppUpdater's checks against a real HTTPS server inside the test process, with certificates
 * made by openssl for each test. A test sets the next answer with serve(), starts a check, and
 * spins the event loop until canCheck() is true again. The outcome is then read from the updater's
 * state, the recorded alerts, the values passed to the tray and the calls in received. The server
 * answers on its own thread, so the answer and the request count are shared with the test under
 * one mutex.
 */
#include <mutex>
#include <thread>

#include <httplib.h>

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/preferences_store.h"
#include "host/app/app_updater.h"
#include "host/app/main_menu.h"
#include "tests/host/app/app_fixture.h"
#include "tests/support/event_loop.h"

using namespace std::chrono_literals;

namespace {

// A test certificate authority and a server certificate for 127.0.0.1 that it signed.
bool makeCertificates(const QString& dir) {
  // With set -e the shell stops at the first failing command, so its exit code speaks for the
  // whole script. The address goes into a subjectAltName because TLS clients match an IP address
  // against that entry, and it is passed with -extfile at signing because the request does not
  // carry it.
  const QString script = R"(set -e
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=Tavelin Test CA" -keyout ca.key -out ca.pem
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" \
      -keyout server.key -out server.csr
    printf 'subjectAltName=IP:127.0.0.1\n' > san.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext \
      -out server.pem)";
  QProcess openssl;
  openssl.setWorkingDirectory(dir);
  openssl.start("sh", {"-c", script});
  // waitForFinished() is also false when the shell cannot start or takes longer than 30 seconds,
  // so those count as failures too.
  return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

// The same text fills both version elements, which is why the log line for 1.3 reads "1.3 (1.3)".
QByteArray feedWith(const QByteArray& version) {
  return R"(<?xml version="1.0"?><rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><item><title>Tavelin</title><link>https://tavelin.app/download/</link>
<sparkle:version>)" +
         version + "</sparkle:version><sparkle:shortVersionString>" + version +
         R"(</sparkle:shortVersionString><enclosure url="https://tavelin.app/d/t.tar.gz" sparkle:edSignature="c2ln"/>
</item></channel></rss>)";
}

// Writes each alert as one string into a vector the fixture owns, because the updater owns the
// alert itself and the test could not ask it later. The failure text is dropped, so tests fix that
// a failure was shown but not its wording. The callback given to checking() is ignored; tests
// cancel through the updater.
struct RecordingAlert : UpdateAlert {
  std::vector<QString>* events;
  explicit RecordingAlert(std::vector<QString>* events) : events(events) {}
  void checking(std::function<void()>) override { events->push_back("checking"); }
  void available(const QString& version, const QUrl& page) override {
    events->push_back("available " + version + " " + page.toString());
  }
  void upToDate(const QString& version) override { events->push_back("upToDate " + version); }
  void failed(const QString&) override { events->push_back("failed"); }
  void dismiss() override { events->push_back("dismiss"); }
};

// An HTTPS server on 127.0.0.1 serving one feed, whose answer the test changes between checks.
struct UpdaterTest : MeterFixture {
  QTemporaryDir dir;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread serving;
  int port = 0;
  // Guards status, body, delay and requests, which the server thread reads or changes while a test
  // runs.
  std::mutex lock;
  int status = 200;
  QByteArray body;
  std::chrono::milliseconds delay{0};
  int requests = 0;

  std::unique_ptr<engine::PreferencesStore> prefs;
  std::vector<QString> alerts, logLines;
  // An empty optional records that the updater took the version away from the tray, which differs
  // from recording nothing.
  std::vector<std::optional<QString>> trayUpdates;

  void SetUp() override {
    MeterFixture::SetUp();
    AppMeter::install({[] { return true; },
                       [] { return true; },
                       {},
                       [this] { return hostChannel.get(); },
                       [this](const QString& line) { logLines.push_back(line); }});
    ASSERT_TRUE(makeCertificates(dir.path()));
    server = std::make_unique<httplib::SSLServer>(dir.filePath("server.pem").toLocal8Bit().constData(),
                                                  dir.filePath("server.key").toLocal8Bit().constData());
    ASSERT_TRUE(server->is_valid());
    server->Get("/appcast.xml", [this](const httplib::Request&, httplib::Response& response) {
      // Held through the sleep, so serve() and a locked read of requests wait until a delayed
      // answer is ready. The count rises before the answer is sent.
      std::lock_guard guard(lock);
      ++requests;
      std::this_thread::sleep_for(delay);
      response.status = status;
      response.set_content(body.toStdString(), "application/rss+xml");
    });
    // The system picks a free port, so test programs running side by side do not collide. Binding
    // before the thread starts means the port is known when config() needs it.
    port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    serving = std::thread([this] { server->listen_after_bind(); });
    // A stop before the server loop runs would be lost, and TearDown would wait on it for ever.
    ASSERT_TRUE(runUntil([&] { return server->is_running(); }));
    prefs = std::make_unique<engine::PreferencesStore>(dir.filePath("host.json"));
  }

  void TearDown() override {
    // stop() makes listen_after_bind() return, without which the join would not end. The join must
    // come before the members are destroyed, since the handler uses them and a std::thread
    // destroyed while joinable ends the program.
    server->stop();
    if (serving.joinable()) serving.join();
    MeterFixture::TearDown();
  }

  // Replaces the whole answer under the lock, so a request sees the old status, body and delay or
  // the new ones, never a mix.
  void serve(int code, QByteArray content, std::chrono::milliseconds wait = 0ms) {
    std::lock_guard guard(lock);
    status = code;
    body = std::move(content);
    delay = wait;
  }

  // The defaults describe a server the updater accepts; a test spoils one part at a time.
  // "localhost" reaches the same server but is not the name in its certificate, and withCa = false
  // leaves out the authority that signed it. Scheduled checks are off so that the test decides
  // when a check runs.
  AppUpdater::Config config(const QString& host = "127.0.0.1", bool withCa = true) {
    AppUpdater::Config c;
    c.feed = QUrl(QString("https://%1:%2/appcast.xml").arg(host).arg(port));
    c.publicKey = "test-key";
    c.currentVersion = "1.2";
    c.caFile = withCa ? dir.filePath("ca.pem") : QString();
    c.scheduledChecks = false;
    return c;
  }

  // Updaters made in one test share the fixture's preferences, so a check time stored by one is
  // still there for the next.
  std::unique_ptr<AppUpdater> makeUpdater(AppUpdater::Config c) {
    auto updater = std::make_unique<AppUpdater>(c, *prefs, std::make_unique<RecordingAlert>(&alerts));
    updater->setUpdate = [this](const std::optional<QString>& v) { trayUpdates.push_back(v); };
    return updater;
  }

  // Runs one check the user asked for and waits until its cycle ends.
  void runCycle(AppUpdater& updater) {
    // Cleared before the check so that the last wait can be met only by a call from this cycle.
    // The call to the App may arrive after canCheck() turns true, hence two waits. The second is
    // not asserted: callers that need the call test received themselves.
    received.clear();
    updater.check();
    EXPECT_FALSE(updater.canCheck());
    ASSERT_TRUE(runUntil([&] { return updater.canCheck(); }, 20000));
    runUntil([&] { return !received.empty(); });
  }
};

// State as the App sees it, without the check time.
engine::Map withoutChecked(engine::Value state) {
  // The state must hold a map. The check time comes from the clock, so tests compare it apart from
  // the rest.
  engine::Map map = *state.asMap();
  map.erase("checked");
  return map;
}

}  // namespace

TEST_F(UpdaterTest, CyclesSetAndKeepTheFoundVersion) {
  struct Step {
    const char* what;
    int status;
    QByteArray feed;
    engine::Map state;
    QString alert;
  };
  // The steps share one updater and their order matters: the two failures can keep 1.3 only
  // because the first step found it, and 1.2 then clears it because it equals the running version.
  // For the older 1.1 the alert still names 1.2, the version that runs, not the one in the feed.
  const std::vector<Step> steps = {
      {"newer release", 200, feedWith("1.3"), {{"version", "1.3"}}, "available 1.3 https://tavelin.app/download/"},
      {"server error keeps it", 500, "oops", {{"version", "1.3"}, {"failed", true}}, "failed"},
      {"malformed feed keeps it", 200, "<rss><channel>", {{"version", "1.3"}, {"failed", true}}, "failed"},
      {"nothing newer clears it", 200, feedWith("1.2"), {}, "upToDate 1.2"},
      {"older release", 200, feedWith("1.1"), {}, "upToDate 1.2"},
  };
  auto updater = makeUpdater(config());
  EXPECT_EQ(updater->state(), engine::Value(engine::Map{}));  // never checked
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    serve(step.status, step.feed);
    alerts.clear();
    trayUpdates.clear();
    runCycle(*updater);
    // Read once, so the App's copy is compared with the same state, check time included.
    const engine::Value state = updater->state();
    EXPECT_EQ(withoutChecked(state), step.state);
    EXPECT_TRUE(state["checked"].isInt());
    EXPECT_EQ(alerts, (std::vector<QString>{"checking", step.alert}));
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().method, "updater");
    EXPECT_EQ(received.back().arguments, state);
    ASSERT_FALSE(trayUpdates.empty());
    // A step that expects no version finds null here, and the tray must then have been given an
    // empty optional last.
    const engine::Value* version = step.state.find("version");
    EXPECT_EQ(trayUpdates.back(), version ? std::optional(version->toQString()) : std::nullopt);
  }
  EXPECT_TRUE(std::count(logLines.begin(), logLines.end(), "Update found: 1.3 (1.3)"));
  EXPECT_TRUE(std::count(logLines.begin(), logLines.end(), "Update check ended: Tavelin 1.2 is the newest version."));
}

// Only a server whose certificate checks out, under the name it was asked for, over HTTPS.
TEST_F(UpdaterTest, UncheckedServersFail) {
  // 9.0 is newer than the running 1.2, so a server accepted by mistake would put a version into
  // the state and break the comparison with "failed" alone.
  serve(200, feedWith("9.0"));
  struct Case {
    const char* what;
    AppUpdater::Config config;
  };
  AppUpdater::Config plain = config();
  plain.feed.setScheme("http");
  for (const Case& c : std::vector<Case>{
           {"unknown authority", config("127.0.0.1", false)},
           {"name mismatch", config("localhost")},
           {"plain HTTP", plain},
       }) {
    SCOPED_TRACE(c.what);
    auto updater = makeUpdater(c.config);
    runCycle(*updater);
    EXPECT_EQ(withoutChecked(updater->state()), (engine::Map{{"failed", true}}));
  }
}

// A cancelled check shows and publishes nothing new: not "up to date", not a failure, and the time of
// the check before it stays, so a scheduled check is as due as it was.
TEST_F(UpdaterTest, CancelledCheckShowsNothingNew) {
  struct Case {
    const char* what;
    std::chrono::milliseconds serverDelay;
    bool cancelAfterTheAnswer;  // the feed arrived, but the user cancelled before it was read
  };
  const Case cases[] = {{"during the fetch", 1500ms, false}, {"after the answer came", 0ms, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs->remove(AppUpdater::lastCheckKey);
    // A failed check comes first so that there is an earlier result to keep: "failed" must still
    // be there after the cancel.
    serve(500, "oops");
    auto updater = makeUpdater(config());
    runCycle(*updater);
    ASSERT_EQ(withoutChecked(updater->state()), (engine::Map{{"failed", true}}));
    // A fixed time instead of the one the failed check stored, so a cancelled check that wrote its
    // own time would show.
    const std::int64_t checked = 1700000000000;
    prefs->set(AppUpdater::lastCheckKey, checked);

    serve(200, feedWith("1.2"), c.serverDelay);
    alerts.clear();
    received.clear();
    const auto served = [&] {
      std::lock_guard guard(lock);
      return requests;
    };
    // The failed check has already been counted, so the wait below looks for a rise above this
    // number.
    const int before = served();
    updater->check();
    if (c.cancelAfterTheAnswer) {
      // The worker hands the answer over while the main thread is busy; the cancel comes before it is read.
      for (int i = 0; i < 100 && served() <= before; ++i) std::this_thread::sleep_for(20ms);
      // The count rises before the answer leaves the server, so this gives the answer time to
      // arrive. Sleeping instead of draining keeps the main thread from reading it.
      std::this_thread::sleep_for(300ms);
    } else {
      // Events run for 100 ms while the server holds its answer for 1500 ms, so the cancel falls
      // within the fetch.
      drainEvents(100);
    }
    updater->cancel();
    ASSERT_TRUE(runUntil([&] { return updater->canCheck(); }, 10000));
    EXPECT_EQ(updater->state(),
              engine::Value(engine::Map{{"failed", true}, {"cancelled", true}, {"checked", checked}}));
    EXPECT_EQ(alerts, (std::vector<QString>{"checking", "dismiss"}));
    ASSERT_TRUE(runUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.back().arguments, updater->state());
  }
}

TEST_F(UpdaterTest, ExistsOnlyWithFeedAndKey) {
  for (auto [feed, key] : std::vector<std::pair<QString, QString>>{{"", "key"}, {"https://x/a.xml", ""}, {"", ""}}) {
    AppUpdater::Config c;
    c.feed = QUrl(feed);
    c.publicKey = key;
    EXPECT_EQ(AppUpdater::startIfConfigured(c, *prefs), nullptr);
  }
  EXPECT_EQ(AppUpdater::shared(), nullptr);
}

// With a native updater the update items start its check instead of sending "checkUpdates".
TEST_F(UpdaterTest, UpdateItemRunsTheNativeCheck) {
  serve(200, feedWith("1.3"));
  auto updater = makeUpdater(config());
  // Constructing an updater is enough to make it the shared one; startIfConfigured() is not
  // needed.
  ASSERT_EQ(AppUpdater::shared(), updater.get());
  QObject owner;
  QAction* item = MainMenu::shared().updateItem(&owner);
  EXPECT_EQ(item->text(), "Check for Updates…");
  item->trigger();
  EXPECT_FALSE(item->isEnabled());  // while the check runs
  ASSERT_TRUE(runUntil([&] { return item->isEnabled(); }, 20000));
  EXPECT_EQ(withoutChecked(updater->state()), (engine::Map{{"version", "1.3"}}));
  // A wrongly sent "command" could still be queued, so events are drained before looking. The
  // updater's own calls are also in received, which is why it is not expected to be empty.
  drainEvents();
  for (const auto& call : received) EXPECT_NE(call.method, "command");
}

// A check the user asks for while a scheduled one runs joins it: one fetch, whose outcome the user
// is shown. The window comes forward, and the update items stay disabled until the check ends.
TEST_F(UpdaterTest, UserCheckJoinsTheRunningScheduledOneAndShowsItsOutcome) {
  // The delay keeps the scheduled check running while the user's check is made.
  serve(200, feedWith("1.3"), 800ms);
  auto updater = makeUpdater(config());
  // Out of focus, a scheduled check would show nothing, so the alerts below can come only from the
  // user's request.
  updater->windowInFocus = [] { return false; };
  MainWindow window(*prefs);
  AppWindow::window = &window;
  QAction trayItem("Check for Updates…");
  updater->serve(&trayItem);

  updater->checkInBackground();
  EXPECT_FALSE(trayItem.isEnabled());
  EXPECT_TRUE(updater->checkForUpdates());
  EXPECT_TRUE(window.isVisible());
  // One entry after both calls: the scheduled check showed nothing when it began, and joining it
  // brought up "checking".
  EXPECT_EQ(alerts, std::vector<QString>{"checking"});
  ASSERT_TRUE(runUntil([&] { return updater->canCheck(); }, 20000));
  EXPECT_TRUE(trayItem.isEnabled());
  EXPECT_EQ(alerts, (std::vector<QString>{"checking", "available 1.3 https://tavelin.app/download/"}));
  std::lock_guard guard(lock);
  EXPECT_EQ(requests, 1);
}

// A scheduled check tells the user only of an update it found, and only while they look at the window.
TEST_F(UpdaterTest, ScheduledCheckShowsAFoundUpdateOnlyToTheWindowInFocus) {
  struct Case {
    QByteArray feed;
    bool inFocus;
    std::vector<QString> alerts;
  };
  // The last row is in focus but finds nothing newer, and expects no "upToDate" alert, unlike a
  // check the user asked for. No row expects "checking" either.
  const Case cases[] = {
      {feedWith("1.3"), true, {"available 1.3 https://tavelin.app/download/"}},
      {feedWith("1.3"), false, {}},
      {feedWith("1.2"), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feed.toStdString() + (c.inFocus ? " in focus" : " not in focus"));
    serve(200, c.feed);
    auto updater = makeUpdater(config());
    updater->windowInFocus = [&c] { return c.inFocus; };
    alerts.clear();
    updater->checkInBackground();
    ASSERT_TRUE(runUntil([&] { return updater->canCheck(); }, 20000));
    EXPECT_EQ(alerts, c.alerts);
  }
}
