#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include <httplib.h>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/core/app_config.h"
#include "app/core/app_log.h"
#include "app/core/update_checker.h"
#include "tests/app/core/fake_host.h"
#include "tests/app/features/speedtest/test_server.h"
#include "tests/support/await_task.h"

using engine::Map;
using namespace std::chrono_literals;

namespace {

// The product website's "/version.json" on 127.0.0.1 over HTTPS, answering what the test sets and
// counting the requests. Each answer may be held back for a while, to keep a check running, sent in
// chunks without a length, or be a redirect to `redirect`. "/hop/N" redirects to "/hop/N-1", and
// "/hop/0" answers like "/version.json".
class WebsiteServer {
 public:
  std::atomic<int> requests{0};
  std::atomic<int> status{200};
  // Plain strings such as this one are read on the server's threads without a lock, so a test
  // changes them only while no request is running.
  std::string body = R"({"macos":{"version":"1.5.0","url":"https://tavelin.app/download/"}})";
  std::atomic<int> holdMs{0};
  std::atomic<bool> chunked{false};
  std::string redirect;  // a Location for "/version.json" with status 301, when set

  explicit WebsiteServer(const TestCertificates& certificates)
      : server(certificates.certFile().toLocal8Bit().constData(), certificates.keyFile().toLocal8Bit().constData()) {
    // Writing to a connection the client has already closed raises SIGPIPE, which would end the
    // whole test process; ignored, the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    server.Get("/version.json", [this](const httplib::Request& request, httplib::Response& response) {
      ++requests;
      agent = request.get_header_value("User-Agent");
      // A redirected request is counted above but skips answer(), so neither `holdMs` nor `status`
      // applies to it.
      if (!redirect.empty()) return response.set_redirect(redirect, 301);
      answer(response);
    });
    // "/hop/4" takes five requests, for 4, 3, 2, 1 and 0, and each of them raises `hops`; the last
    // one gives the real answer.
    server.Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      ++hops;
      const int left = std::stoi(request.matches[1]);
      if (left == 0) return answer(response);
      response.set_redirect(base().toStdString() + "/hop/" + std::to_string(left - 1), 301);
    });
    // Binding before the thread starts means the port is known, and base() is right, as soon as
    // the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~WebsiteServer() {
    // stop() makes listen_after_bind() return. Without it join() would wait forever, and without
    // the join the std::thread destructor would terminate the process.
    server.stop();
    thread.join();
  }

  QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }
  // The User-Agent of the latest "/version.json" request, written on a server thread; read it once
  // the awaited check has ended.
  std::string agent;
  std::atomic<int> hops{0};

 private:
  void answer(httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs.load()));
    response.status = status;
    // set_content() sends a Content-Length, so a client can refuse a large body up front. The
    // chunked form below gives no length, and the client has to count what arrives.
    if (!chunked) return response.set_content(body, "application/json");
    response.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
      if (offset < body.size()) {
        // The provider is called again with a larger offset until the body is out. A body of 65537
        // bytes takes 17 writes: 16 of 4096 bytes and one of a single byte.
        sink.write(body.data() + offset, std::min<size_t>(4096, body.size() - offset));
      } else {
        // Sends the closing chunk; without it the client would go on waiting for more.
        sink.done();
      }
      return true;
    });
  }

  httplib::SSLServer server;
  int port = 0;
  std::thread thread;
};

// A checker over a preferences file of its own, fetching from the local website through the App's
// website address (pointed at it by the test variable) and trusting the test's certificate authority.
struct UpdateCheckerTest : ::testing::Test {
  // The order of these members matters: the server's constructor needs the certificate files and
  // the store needs the folder. Destruction runs the other way round, so the server stops before
  // its certificates go.
  TestCertificates certificates;
  WebsiteServer website{certificates};
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  FakeHost host;
  AppVersion appVersion{QStringLiteral("1.4.0"), QStringLiteral("40")};

  // The variable belongs to the process, not to the fixture, so the destructor has to clear it or
  // later tests would inherit a port that is no longer served.
  UpdateCheckerTest() { qputenv(AppConfig::websiteOverrideVariable, website.base().toUtf8()); }
  ~UpdateCheckerTest() override { qunsetenv(AppConfig::websiteOverrideVariable); }

  // Returns a checker that has already been through init(), so stored state or the host's state is
  // in place when a test first looks. An empty `caFile` means the authority that the local
  // server's certificate comes from.
  std::unique_ptr<UpdateChecker> make(QString caFile = {}) {
    if (caFile.isEmpty()) caFile = certificates.caFile();
    // `caFile` is captured by value because the fetch runs long after make() has returned. The
    // website address is read anew on each fetch.
    auto checker = std::make_unique<UpdateChecker>(
        preferences, [caFile] { return fetchFromWebsite(AppConfig::website(), caFile); },
        [this]() -> QCoro::Task<AppVersion> {
          co_return AppVersion(appVersion);
        });  // a copy: QCoro moves from what it returns
    awaitTask(checker->init());
    return checker;
  }
};

// The release that the server's default answer describes, for comparing whole values; the last
// field stays empty, as for an answer without a package.
std::optional<ReleaseInfo> release(QString version, std::optional<std::int64_t> build = std::nullopt) {
  return ReleaseInfo{version, QStringLiteral("https://tavelin.app/download/"), build, std::nullopt};
}

}  // namespace

TEST(VersionTest, ComparesTheFirstThreeNumbersOfNormalisedVersions) {
  struct Case {
    const char *a, *b;
    int expected;
  };
  // Parts compare as numbers, so 1.10.0 is above 1.9.9 although it sorts lower as text. Missing or
  // unreadable parts count as 0, a fourth part is dropped, and spaces, a leading "v" or "V" and
  // any "+" or "-" suffix are ignored.
  for (const Case& c :
       {Case{"1.2", "1.2.0", 0}, Case{"1.10.0", "1.9.9", 1}, Case{"2.0.0.5", "2.0.0", 0}, Case{"1.x", "1.0", 0},
        Case{"v1.4.2+17", "1.4.2", 0}, Case{"1.4.2-beta", "1.4.3", -1}, Case{" V2.0 ", "1.99.99", 1}}) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
  // The cut comes at whichever of "+" and "-" is first, so both orders of suffix leave 1.4.2.
  EXPECT_EQ(normalizeVersion(QStringLiteral(" v1.4.2+17-rc")), QStringLiteral("1.4.2"));
  EXPECT_EQ(normalizeVersion(QStringLiteral("1.4.2-beta+5")), QStringLiteral("1.4.2"));
}

TEST(WebsiteAddressTest, TheTestVariableIsTakenOnlyForHttpsOnLoopback) {
  // One has a foreign host, one lacks HTTPS and one is no address at all; each falls back to the
  // public website.
  for (const char* ignored : {"https://example.com", "http://127.0.0.1:8443", "not a url"}) {
    qputenv(AppConfig::websiteOverrideVariable, ignored);
    EXPECT_EQ(AppConfig::website(), QStringLiteral("https://tavelin.app")) << ignored;
  }
  // The trailing slash is dropped, so that a path such as "/privacy/" can be appended without
  // doubling it.
  qputenv(AppConfig::websiteOverrideVariable, "https://127.0.0.1:8443/");
  EXPECT_EQ(AppConfig::website(), QStringLiteral("https://127.0.0.1:8443"));
  // Cleared before websiteLink() is tried, which then builds on the public address again. This
  // test has no fixture to do it.
  qunsetenv(AppConfig::websiteOverrideVariable);
  EXPECT_EQ(AppConfig::websiteLink(QStringLiteral("/privacy/")).toString(),
            QStringLiteral("https://tavelin.app/privacy/"));
}

TEST_F(UpdateCheckerTest, AVisibleCheckFindsANewerReleaseAndStoresIt) {
  auto checker = make();
  EXPECT_EQ(checker->status(), UpdateStatus::idle);
  EXPECT_FALSE(checker->isNative());
  // Attached after make(), so signals sent during init() are not counted.
  QSignalSpy changes(checker.get(), &UpdateChecker::changed);
  awaitTask(checker->check());
  EXPECT_EQ(website.requests, 1);
  EXPECT_EQ(website.agent, "Corvane-UpdateCheck");
  EXPECT_EQ(changes.count(), 2);  // checking, then the result
  EXPECT_EQ(checker->status(), UpdateStatus::available);
  EXPECT_EQ(checker->latestName(), QStringLiteral("1.5.0"));
  EXPECT_EQ(checker->currentName(), QStringLiteral("1.4.0"));
  EXPECT_FALSE(checker->isDue());
  EXPECT_EQ(preferences.getString("update.latestVersion"), "1.5.0");
  EXPECT_EQ(preferences.getString("update.latestUrl"), "https://tavelin.app/download/");
  // The answer gave no build, so the key is absent rather than 0.
  EXPECT_FALSE(preferences.get("update.latestBuild"));
  EXPECT_TRUE(preferences.getInt("update.lastChecked"));
  // Without the host's updater, starting the update only yields the address to open.
  EXPECT_EQ(awaitTask(checker->startUpdate()), QUrl(QStringLiteral("https://tavelin.app/download/")));

  // The next start offers the stored release at once.
  auto again = make();
  EXPECT_EQ(again->status(), UpdateStatus::available);
  EXPECT_EQ(again->latest(), release("1.5.0"));
}

TEST_F(UpdateCheckerTest, BuildNumbersDecideWhenBothAreKnown) {
  struct Case {
    std::string body;
    bool available;
    QString current, latest;
  };
  // The installed app is 1.4.0 build 40. Build 41 of the same version is newer, and the names then
  // show the builds to tell them apart. Build 39 is not newer even as 1.4.1, because builds
  // outrank versions. With no build in the answer, the versions decide.
  for (const Case& c : {
           Case{R"({"macos":{"version":"1.4.0","build":41,"url":"https://u.test/"}})", true, "1.4.0 (build 40)",
                "1.4.0 (build 41)"},
           Case{R"({"macos":{"version":"1.4.1","build":39,"url":"https://u.test/"}})", false, "1.4.0", "1.4.1"},
           Case{R"({"macos":{"version":"1.4.1","url":"https://u.test/"}})", true, "1.4.0", "1.4.1"},
           Case{R"({"macos":{"version":"1.4.0","url":"https://u.test/"}})", false, "1.4.0", "1.4.0"},
       }) {
    website.body = c.body;
    // The store still holds the previous case's release. The third case passes only if the check
    // clears build 39 left by the second, since that would make 1.4.1 look older.
    auto checker = make();
    awaitTask(checker->check());
    EXPECT_EQ(checker->updateAvailable(), c.available) << c.body;
    EXPECT_EQ(checker->status(), c.available ? UpdateStatus::available : UpdateStatus::upToDate) << c.body;
    EXPECT_EQ(checker->currentName(), c.current) << c.body;
    EXPECT_EQ(checker->latestName(), c.latest) << c.body;
  }
}

TEST_F(UpdateCheckerTest, AFailedCheckIsShownOnlyWhenVisibleAndHoldsQuietChecksForADay) {
  website.status = 404;
  auto checker = make();
  awaitTask(checker->check());
  EXPECT_EQ(checker->status(), UpdateStatus::error);

  // The visible check recorded its failure too, which would keep the next checker from being due.
  preferences.remove("update.lastFailed");
  auto quiet = make();
  ASSERT_TRUE(quiet->isDue());
  awaitTask(quiet->checkIfDue());
  // A quiet failure is recorded but not shown: the status stays idle.
  EXPECT_EQ(quiet->status(), UpdateStatus::idle);
  EXPECT_EQ(website.requests, 2);
  EXPECT_TRUE(preferences.getInt("update.lastFailed"));
  // Only a check that got a usable answer counts as checked; a failure has its own key.
  EXPECT_FALSE(preferences.get("update.lastChecked"));
  EXPECT_FALSE(quiet->isDue());
  awaitTask(quiet->checkIfDue());
  EXPECT_EQ(website.requests, 2);

  // A day later a quiet check is due again.
  preferences.set("update.lastFailed", QDateTime::currentDateTime().addSecs(-86401).toMSecsSinceEpoch());
  EXPECT_TRUE(make()->isDue());
}

TEST_F(UpdateCheckerTest, AFailureKeepsAnEarlierFindingOffered) {
  auto checker = make();
  awaitTask(checker->check());
  website.status = 500;
  awaitTask(checker->check());
  // The failed check was a visible one, yet the release found before it outranks the error.
  EXPECT_EQ(checker->status(), UpdateStatus::available);
  EXPECT_EQ(checker->latest(), release("1.5.0"));
}

TEST_F(UpdateCheckerTest, AnAnswerWithoutAReleaseForgetsTheStoredOne) {
  preferences.set("update.latestVersion", "1.9.0");
  preferences.set("update.latestUrl", "https://tavelin.app/old/");
  preferences.set("update.latestBuild", 90);
  preferences.set("update.latestPackage", R"({"url":"p","size":3,"sha256":"AB","signature":"s"})");
  // The answer is valid but has no entry for macOS, so the higher version for another platform is
  // not offered.
  website.body = R"({"windows":{"version":"9.0.0","url":"https://u.test/"}})";
  auto checker = make();
  ASSERT_TRUE(checker->latest());
  // The stored checksum "AB" is read back in lower case.
  EXPECT_EQ(checker->latest()->package, (UpdatePackage{"p", 3, "ab", "s"}));
  EXPECT_EQ(checker->status(), UpdateStatus::available);
  awaitTask(checker->check());
  // A valid answer without a release means up to date, not an error, and the stored release goes
  // with all four keys.
  EXPECT_EQ(checker->status(), UpdateStatus::upToDate);
  EXPECT_FALSE(checker->latest());
  for (const char* key : {"update.latestVersion", "update.latestUrl", "update.latestBuild", "update.latestPackage"})
    EXPECT_FALSE(preferences.get(key)) << key;
}

TEST_F(UpdateCheckerTest, StoredStateThatDoesNotFitIsIgnored) {
  preferences.set("update.latestVersion", "1.9.0");  // without its URL
  EXPECT_FALSE(make()->latest());
  preferences.set("update.latestUrl", "https://tavelin.app/");
  // A package that cannot be read costs only the package; the version and address beside it are
  // still offered.
  preferences.set("update.latestPackage", "{not json");
  auto checker = make();
  ASSERT_TRUE(checker->latest());
  EXPECT_FALSE(checker->latest()->package);
}

TEST_F(UpdateCheckerTest, BadAnswersAndUntrustedCertificatesAreErrors) {
  struct Case {
    std::string body;
    int status = 200;
  };
  // In turn: a bad status with a body that would otherwise pass as "no release", text that is not
  // JSON, an array instead of an object, bytes that are not UTF-8, a version that is a number, and
  // notes that are a list.
  for (const Case& c :
       {Case{"{}", 503}, Case{"not json"}, Case{"[1,2]"}, Case{"\xff\xfe{}"},
        Case{R"({"macos":{"version":1,"url":"u"}})"}, Case{R"({"macos":{"version":"1.5","url":"u","notes":[]}})"}}) {
    website.body = c.body;
    website.status = c.status;
    auto checker = make();
    awaitTask(checker->check());
    EXPECT_EQ(checker->status(), UpdateStatus::error) << c.body;
    EXPECT_FALSE(checker->latest()) << c.body;
  }
  // Status and body are good again, so the unknown certificate authority is the only thing left
  // that can fail the check.
  website.status = 200;
  website.body = R"({"macos":{"version":"1.5.0","url":"https://u.test/"}})";
  auto untrusting = make(certificates.otherCaFile());
  awaitTask(untrusting->check());
  EXPECT_EQ(untrusting->status(), UpdateStatus::error);
}

// What reaches the checker from "/version.json": the release, or why there is none.
TEST_F(UpdateCheckerTest, TheWebsiteAnswerIsFollowedReadAndCheckedWithinBounds) {
  const std::string offered = R"({"macos":{"version":"1.5.0","url":"https://tavelin.app/download/"}})";
  // A valid description of exactly `size` bytes.
  const auto padded = [](std::size_t size) {
    std::string text = R"({"macos":{"version":"1.5.0","url":"https://tavelin.app/download/"},"pad":""})";
    // Two characters before the end lies between the quotes of "pad", so the text stays valid
    // JSON. `size` must be at least the length of the template, or the unsigned subtraction wraps
    // around.
    text.insert(text.size() - 2, size - text.size(), 'x');
    return text;
  };
  const QString https = website.base();
  struct Case {
    const char* name;
    std::string redirect;
    std::string body;
    bool chunked = false;
    const char* error = nullptr;  // part of the reason, or none when the release comes through
  };
  // The redirect from "/version.json" itself counts as the first, so "/hop/4" makes five in all
  // and "/hop/5" makes six. The size cases sit on both sides of the limit, 65536 and 65537 bytes,
  // with and without a declared length.
  const std::vector<Case> cases{
      {"a redirect to HTTPS", (https + "/hop/0").toStdString(), offered},
      {"five redirects", (https + "/hop/4").toStdString(), offered},
      {"six redirects", (https + "/hop/5").toStdString(), offered, false, "redirect"},
      {"a redirect to plain HTTP", "http://127.0.0.1:9/version.json", offered, false, "http"},
      {"64 KB", {}, padded(64 * 1024), false},
      {"64 KB in chunks", {}, padded(64 * 1024), true},
      {"one byte over 64 KB", {}, padded(64 * 1024 + 1), false, "larger than 64 KB"},
      {"one byte over 64 KB in chunks", {}, padded(64 * 1024 + 1), true, "larger than 64 KB"},
      {"null optional entries",
       {},
       R"({"macos":{"version":"1.5.0","url":"https://tavelin.app/download/",)"
       R"("notes":null,"build":null}})"},
      {"a plain HTTP release address",
       {},
       R"({"macos":{"version":"1.5.0","url":"http://tavelin.app/d/"}})",
       false,
       "HTTPS"},
      {"a file release address", {}, R"({"macos":{"version":"1.5.0","url":"file:///etc/passwd"}})", false, "HTTPS"},
      {"a script release address",
       {},
       R"j({"macos":{"version":"1.5.0","url":"javascript:alert(1)"}})j",
       false,
       "HTTPS"},
      {"a relative release address", {}, R"({"macos":{"version":"1.5.0","url":"/download/"}})", false, "HTTPS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    website.redirect = c.redirect;
    website.body = c.body;
    website.chunked = c.chunked;
    std::string error;
    std::optional<ReleaseInfo> found;
    try {
      // Calls the fetch directly, because the checker turns each failure into the same error
      // status and the reason would be lost.
      found = awaitTask(fetchFromWebsite(AppConfig::website(), certificates.caFile()));
    } catch (const UpdateCheckError& e) {
      error = e.what();
    }
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_FALSE(found);
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(found, release("1.5.0"));
    }
  }
  // "/hop/0" takes one request, "/hop/4" five, and "/hop/5" five as well: 5 down to 1, with the
  // redirect to 0 refused.
  EXPECT_EQ(website.hops, 1 + 5 + 5) << "the sixth redirect is not followed";

  // A null release entry or null version and address is no release, as if left out.
  website.redirect.clear();
  website.chunked = false;
  for (const char* body : {R"({"macos":null})", R"({"macos":{"version":null,"url":null}})"}) {
    website.body = body;
    EXPECT_FALSE(awaitTask(fetchFromWebsite(AppConfig::website(), certificates.caFile()))) << body;
  }
}

TEST_F(UpdateCheckerTest, AStoredReleaseAddressThatIsNotHttpsIsNeverOpened) {
  preferences.set("update.latestVersion", "9.0.0");
  preferences.set("update.latestUrl", "file:///etc/passwd");
  auto checker = make();
  // 9.0.0 would be offered over 1.4.0, but the address makes the whole stored release invalid, so
  // startUpdate() has nothing to return.
  EXPECT_FALSE(checker->latest());
  EXPECT_FALSE(awaitTask(checker->startUpdate()));
}

// The clock set back, or preferences restored from elsewhere: a time still to come blocks nothing.
TEST_F(UpdateCheckerTest, TimesInTheFutureCountAsAbsent) {
  const std::int64_t tomorrow = QDateTime::currentDateTime().addDays(1).toMSecsSinceEpoch();
  for (const char* key : {"update.lastChecked", "update.lastFailed"}) {
    SCOPED_TRACE(key);
    // Both keys are cleared on each pass, since the check at the end of the first pass stores a
    // fresh time that would make the second checker not due.
    preferences.remove("update.lastChecked");
    preferences.remove("update.lastFailed");
    preferences.set(key, tomorrow);
    auto checker = make();
    EXPECT_TRUE(checker->isDue());
    EXPECT_FALSE(checker->lastChecked());
    EXPECT_FALSE(checker->lastFailed());
    const int before = website.requests;
    awaitTask(checker->checkIfDue());
    EXPECT_EQ(website.requests, before + 1);
    // The check replaced the future time with the present one.
    EXPECT_LE(*preferences.getInt("update.lastChecked"), QDateTime::currentMSecsSinceEpoch());
  }
  // The host's updater may report one too.
  host.reply("updaterState", Map{{"checked", tomorrow}});
  EXPECT_TRUE(make()->isDue());
}

TEST_F(UpdateCheckerTest, APreferenceThatCannotBeWrittenIsLogged) {
  // A plain file stands where the store would need a folder, so saving fails whatever rights the
  // user running the test has.
  QFile blocker(dir.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  engine::PreferencesStore unwritable(dir.filePath("not-a-folder/app.json"));
  // Built by hand because make() uses the fixture's writable store.
  UpdateChecker checker(
      unwritable, [this] { return fetchFromWebsite(AppConfig::website(), certificates.caFile()); },
      [this]() -> QCoro::Task<AppVersion> { co_return AppVersion(appVersion); });
  awaitTask(checker.check());
  EXPECT_EQ(checker.status(), UpdateStatus::available) << "the check itself goes on";
  // The log is shared by the whole process and may hold lines from other tests, so this only looks
  // for matching ones.
  const QStringList lines = AppLog::instance().lines();
  for (const char* key : {"update.lastChecked", "update.latestVersion", "update.latestUrl"})
    EXPECT_FALSE(lines.filter(QStringLiteral("could not save %1").arg(key)).isEmpty()) << key;
}

TEST_F(UpdateCheckerTest, QuickChecksShareOneRequestAndAVisibleOneMakesItVisible) {
  auto checker = make();
  website.status = 404;
  // Holds the answer back long enough for the second check to start while the first request is
  // still open.
  website.holdMs = 300;
  // A QCoro task starts running when it is called, not when it is awaited, so the request is
  // already under way here.
  QCoro::Task<> quiet = checker->check(true);
  EXPECT_EQ(checker->status(), UpdateStatus::idle);
  QCoro::Task<> visible = checker->check();
  EXPECT_EQ(checker->status(), UpdateStatus::checking);
  awaitTask(std::move(quiet));
  awaitTask(std::move(visible));
  EXPECT_EQ(website.requests, 1);
  // The quiet check alone would have left the status idle; the visible one that joined it makes
  // the failure show.
  EXPECT_EQ(checker->status(), UpdateStatus::error);
}

TEST_F(UpdateCheckerTest, WithTheHostsUpdaterItMirrorsTheHostAndAsksOnlyWhenVisible) {
  // The reply must be set before make(), because init() asks for the host's state and thereby
  // learns that the host has an updater.
  host.reply("updaterState", Map{{"checked", std::int64_t{1742000000000}}});
  host.reply("checkForUpdates", true);
  auto checker = make();
  ASSERT_TRUE(checker->isNative());
  EXPECT_EQ(checker->lastChecked(), QDateTime::fromMSecsSinceEpoch(1742000000000));

  // A quiet check leaves the host alone: the only call so far is the one from init().
  awaitTask(checker->check(true));
  EXPECT_EQ(host.methods(), (std::vector<std::string>{"updaterState"}));

  QSignalSpy changes(checker.get(), &UpdateChecker::changed);
  awaitTask(checker->check());
  EXPECT_EQ(host.methods().back(), "checkForUpdates");
  EXPECT_EQ(changes.count(), 0);  // never shows checking: the host's window does
  EXPECT_EQ(website.requests, 0);

  struct Step {
    Map state;
    UpdateStatus status;
  };
  // Each state replaces the one before. Without a version or a failure the app is up to date, and
  // "failed" counts only as a real boolean, so the text "yes" is no failure.
  for (const Step& step :
       {Step{Map{{"checked", std::int64_t{1}}}, UpdateStatus::upToDate},
        Step{Map{{"failed", true}}, UpdateStatus::error}, Step{Map{{"failed", "yes"}}, UpdateStatus::upToDate},
        Step{Map{{"version", "v2.0.0"}}, UpdateStatus::available}}) {
    host.callApp("updater", step.state);
    EXPECT_EQ(checker->status(), step.status);
  }
  EXPECT_EQ(checker->latestName(), QStringLiteral("2.0.0"));
  // The host installs the update itself, so there is no address to open.
  EXPECT_FALSE(awaitTask(checker->startUpdate()));
  EXPECT_EQ(host.methods().back(), "checkForUpdates");
  // The host keeps its own times; the app's preferences are not written.
  EXPECT_FALSE(preferences.get("update.lastChecked"));
}

// The user cancelled the host's check: it learnt nothing, so what the section showed stays.
TEST_F(UpdateCheckerTest, AHostCheckTheUserCancelledShowsNothingNew) {
  host.reply("updaterState", Map{});
  host.reply("checkForUpdates", true);
  auto checker = make();
  // The app has to ask first, because host results that arrive before that leave the section idle.
  awaitTask(checker->check());
  struct Step {
    Map state;
    UpdateStatus status;
  };
  // "cancelled" keeps the earlier status only when it comes alone: idle stays idle, and later up
  // to date stays up to date. Together with a failure or a version, that result wins.
  for (const Step& step : {
           Step{Map{{"cancelled", true}}, UpdateStatus::idle},
           Step{Map{{"failed", true}}, UpdateStatus::error},
           Step{Map{{"failed", true}, {"cancelled", true}}, UpdateStatus::error},
           Step{Map{}, UpdateStatus::upToDate},
           Step{Map{{"cancelled", true}}, UpdateStatus::upToDate},
           Step{Map{{"version", "2.0"}, {"cancelled", true}}, UpdateStatus::available},
       }) {
    host.callApp("updater", step.state);
    EXPECT_EQ(checker->status(), step.status);
  }
}

TEST_F(UpdateCheckerTest, AHostResultBeforeTheAppAskedLeavesTheSectionIdle) {
  host.reply("updaterState", Map{});
  auto checker = make();
  host.callApp("updater", Map{{"failed", true}});
  EXPECT_EQ(checker->status(), UpdateStatus::idle);
  // Destroying the checker must also remove its receiver, or the next host call would reach a dead
  // object.
  checker.reset();
  host.callApp("updater", Map{{"version", "2.0"}});  // the receiver went with the checker
}
