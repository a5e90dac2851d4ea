#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>

#include "app/data/history_db.h"
#include "engine/preferences_store.h"
#include "host/metering/usage_db.h"
#include "host/metering/usage_store.h"
#include "tests/app/data/sqlite_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/await_task.h"

namespace {

constexpr std::int64_t aboveDoublePrecision = (std::int64_t{1} << 53) + 1;  // 9007199254740993
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

std::string dayKeyBefore(int days) { return QDate::currentDate().addDays(-days).toString(Qt::ISODate).toStdString(); }

// The sample lines of an exposition, "name{labels}" to the value's text.
std::map<QString, QString> samples(const QString& text) {
  std::map<QString, QString> out;
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
    if (line.startsWith(u'#')) continue;
    const qsizetype space = line.lastIndexOf(u' ');
    out[line.left(space)] = line.mid(space + 1);
  }
  return out;
}

// The sample lines whose metric name begins with `prefix`, in order.
QStringList linesOf(const QString& text, const QString& prefix) {
  QStringList out;
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
    if (line.startsWith(prefix)) out.append(line);
  return out;
}

// A thread told to stop and joined when it goes, also when an assertion ends the test early.
class Background {
 public:
  explicit Background(std::function<void(const std::atomic<bool>& stop)> body)
      : thread([this, body = std::move(body)] { body(stop); }) {}
  ~Background() { finish(); }
  void finish() {
    stop = true;
    if (thread.joinable()) thread.join();
  }

 private:
  std::atomic<bool> stop = false;
  std::thread thread;
};

// A program the test needs; the test fails with a clear message when it is not installed.
QString program(const QString& name) {
  const QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty()) ADD_FAILURE() << name.toStdString() << " is not installed (scripts/setup installs it)";
  return path;
}

// What `promtool check metrics` says about the text: nothing when it is well-formed and follows the
// naming rules.
QString promtoolProblems(const QString& text) {
  const QString promtool = program("promtool");
  if (promtool.isEmpty()) return "no promtool";
  QProcess process;
  process.start(promtool, {"check", "metrics"});
  process.write(text.toUtf8());
  process.closeWriteChannel();
  if (!process.waitForFinished(30'000)) return "promtool did not finish";
  const QString said = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return QStringLiteral("status %1: %2").arg(process.exitCode()).arg(said);
  return said;
}

// Tavelin's files in a throwaway home, written by the host's and the App's own code.
class MetricsHome : public CliHome {
 public:
  MetricsHome() { QDir().mkpath(dataPath("")); }

  QString store() const { return dataPath("usage.sqlite"); }
  void addDay(const std::string& day, const Usage& usage) const { UsageStore(store()).addDaily(day, usage); }
  void addHour(const QDateTime& hour, const Usage& usage) const {
    Db(store()).add(UsageTable::hourly, usageHourKey(hour), usage);
  }
  void setPreference(const std::string& key, engine::Value value) const {
    engine::PreferencesStore(configPath("host-preferences.json")).set(key, std::move(value));
  }
  void saveResult(const SpeedTestResult& result) const {
    const std::shared_ptr<HistoryDb> db = awaitTask(HistoryDb::open(dataPath("databases/speed_tests.db")));
    awaitTask(db->insert(result));
  }

  // Runs `metrics` and expects it to succeed with nothing on standard error.
  QString metrics() const {
    const CliRun run = this->run({"metrics"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    return run.out;
  }
};

SpeedTestResult result(qint64 ms, std::optional<double> loadedDown, std::optional<double> loadedUp) {
  SpeedTestResult r;
  r.time = QDateTime::fromMSecsSinceEpoch(ms);
  r.download = 94.5;
  r.upload = 20.25;
  r.ping = 12.5;
  r.jitter = 1.5;
  r.net = "wifi";
  r.dataUsed = 123456789;
  r.loadedPingDown = loadedDown;
  r.loadedPingUp = loadedUp;
  return r;
}

TEST(MetricsTest, CountersHoldEveryByteOfTheStore) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, Usage>> days;
    bool hours;  // hourly rows of the same traffic, which must not count twice
    const char* wifiRx;
    const char* wifiTx;
    const char* mobileRx;
    const char* mobileTx;
  } cases[] = {
      {"no store yet", {}, false, "0", "0", "0", "0"},
      {"one day", {{"2026-03-01", {1000, 200, 30, 4}}}, false, "1000", "200", "30", "4"},
      {"days over years, hours beside them",
       {{"2024-12-31", {1, 2, 3, 4}}, {"2026-03-01", {10, 20, 30, 40}}, {dayKeyBefore(0), {100, 200, 300, 400}}},
       true,
       "111",
       "222",
       "333",
       "444"},
      {"above 2^53",
       {{"2026-03-02", {aboveDoublePrecision, 5, 0, aboveDoublePrecision}}},
       false,
       "9007199254740993",
       "5",
       "0",
       "9007199254740993"},
      {"a sum that a double would round",
       {{"2026-03-02", {aboveDoublePrecision, 0, 0, 0}}, {"2026-03-03", {aboveDoublePrecision, 0, 0, 0}}},
       false,
       "18014398509481986",
       "0",
       "0",
       "0"},
      {"the largest count",
       {{"2026-03-02", {largest, 0, largest - 1, 0}}},
       false,
       "9223372036854775807",
       "0",
       "9223372036854775806",
       "0"},
  };
  for (const auto& c : cases) {
    MetricsHome home;
    for (const auto& [day, usage] : c.days) home.addDay(day, usage);
    if (c.hours) home.addHour(QDateTime::currentDateTime(), {100, 200, 300, 400});
    const std::map<QString, QString> values = samples(home.metrics());
    const std::map<QString, QString> expected{
        {R"(tavelin_receive_bytes_total{medium="wifi_ethernet"})", c.wifiRx},
        {R"(tavelin_transmit_bytes_total{medium="wifi_ethernet"})", c.wifiTx},
        {R"(tavelin_receive_bytes_total{medium="mobile"})", c.mobileRx},
        {R"(tavelin_transmit_bytes_total{medium="mobile"})", c.mobileTx},
    };
    for (const auto& [series, value] : expected) {
      ASSERT_TRUE(values.contains(series)) << c.name << ": " << series.toStdString();
      EXPECT_EQ(values.at(series).toStdString(), value.toStdString()) << c.name << ": " << series.toStdString();
    }
  }
}

TEST(MetricsTest, EveryFamilyAsPromtoolWantsIt) {
  MetricsHome home;
  home.addDay(dayKeyBefore(40), {aboveDoublePrecision, 7, 11, 13});
  home.addDay(dayKeyBefore(0), {5'000'000'000, 1'000'000'000, 2'000'000'000, 500'000'000});
  home.setPreference("meter.planBytes", std::int64_t{10'000'000'000});
  home.setPreference("meter.planResetDay", 1);
  home.setPreference("meter.planScope", "mobile");
  home.saveResult(result(1772539200123, 40, 55.25));
  home.saveResult(result(1772539100000, 1, 1));  // older, though saved later

  const QString text = home.metrics();
  const QString help = "as Tavelin has metered them since its usage was last reset (\"Reset data usage stats\").";
  EXPECT_EQ(text.toStdString(),
            QString("# HELP tavelin_receive_bytes_total Bytes received, " + help +
                    "\n"
                    "# TYPE tavelin_receive_bytes_total counter\n"
                    "tavelin_receive_bytes_total{medium=\"wifi_ethernet\"} 9007204254740993\n"
                    "tavelin_receive_bytes_total{medium=\"mobile\"} 2000000011\n"
                    "# HELP tavelin_transmit_bytes_total Bytes sent, " +
                    help +
                    "\n"
                    "# TYPE tavelin_transmit_bytes_total counter\n"
                    "tavelin_transmit_bytes_total{medium=\"wifi_ethernet\"} 1000000007\n"
                    "tavelin_transmit_bytes_total{medium=\"mobile\"} 500000013\n"
                    "# HELP tavelin_speedtest_download_bytes_per_second Download rate of the last speed test.\n"
                    "# TYPE tavelin_speedtest_download_bytes_per_second gauge\n"
                    "tavelin_speedtest_download_bytes_per_second 11812500\n"
                    "# HELP tavelin_speedtest_upload_bytes_per_second Upload rate of the last speed test.\n"
                    "# TYPE tavelin_speedtest_upload_bytes_per_second gauge\n"
                    "tavelin_speedtest_upload_bytes_per_second 2531250\n"
                    "# HELP tavelin_speedtest_latency_seconds Latency of the last speed test: on an idle line, "
                    "during the download and during the upload.\n"
                    "# TYPE tavelin_speedtest_latency_seconds gauge\n"
                    "tavelin_speedtest_latency_seconds{load=\"idle\"} 0.0125\n"
                    "tavelin_speedtest_latency_seconds{load=\"download\"} 0.04\n"
                    "tavelin_speedtest_latency_seconds{load=\"upload\"} 0.05525\n"
                    "# HELP tavelin_speedtest_jitter_seconds Jitter of the last speed test's idle latency.\n"
                    "# TYPE tavelin_speedtest_jitter_seconds gauge\n"
                    "tavelin_speedtest_jitter_seconds 0.0015\n"
                    "# HELP tavelin_speedtest_timestamp_seconds When the last speed test ran, in seconds since "
                    "the Unix epoch.\n"
                    "# TYPE tavelin_speedtest_timestamp_seconds gauge\n"
                    "tavelin_speedtest_timestamp_seconds 1772539200.123\n"
                    "# HELP tavelin_plan_bytes The data plan's allowance per billing cycle.\n"
                    "# TYPE tavelin_plan_bytes gauge\n"
                    "tavelin_plan_bytes 10000000000\n"
                    "# HELP tavelin_plan_used_ratio Share of the data plan's allowance used in the current "
                    "billing cycle (1 is all of it).\n"
                    "# TYPE tavelin_plan_used_ratio gauge\n"
                    "tavelin_plan_used_ratio 0.25\n"
                    "# HELP tavelin_build_info Tavelin's version, as a label; the value is always 1.\n"
                    "# TYPE tavelin_build_info gauge\n"
                    "tavelin_build_info{version=\"" TAVELIN_VERSION "\"} 1\n")
                .toStdString());
  EXPECT_EQ(promtoolProblems(text).toStdString(), "");
  // With nothing metered, tested or planned: the counters at zero and the version.
  const QString bare = MetricsHome().metrics();
  EXPECT_EQ(linesOf(bare, "tavelin_"), (QStringList{R"(tavelin_receive_bytes_total{medium="wifi_ethernet"} 0)",
                                                    R"(tavelin_receive_bytes_total{medium="mobile"} 0)",
                                                    R"(tavelin_transmit_bytes_total{medium="wifi_ethernet"} 0)",
                                                    R"(tavelin_transmit_bytes_total{medium="mobile"} 0)",
                                                    R"(tavelin_build_info{version=")" TAVELIN_VERSION R"("} 1)"}));
  EXPECT_EQ(promtoolProblems(bare).toStdString(), "");
}

TEST(MetricsTest, TheLastSpeedTestLeavesOutWhatWasNotMeasured) {
  const QStringList rates{"tavelin_speedtest_download_bytes_per_second 11812500",
                          "tavelin_speedtest_upload_bytes_per_second 2531250"};
  const QString idle = R"(tavelin_speedtest_latency_seconds{load="idle"} 0.0125)";
  const QString jitter = "tavelin_speedtest_jitter_seconds 0.0015";
  const struct {
    const char* name;
    std::function<void(const MetricsHome&)> setUp;
    QStringList lines;
  } cases[] = {
      {"no test yet", [](const MetricsHome&) {}, {}},
      {"latency under the download only",
       [](const MetricsHome& home) { home.saveResult(result(1000, 30, std::nullopt)); },
       rates + QStringList{idle, R"(tavelin_speedtest_latency_seconds{load="download"} 0.03)", jitter,
                           "tavelin_speedtest_timestamp_seconds 1.000"}},
      {"no latency under load",
       [](const MetricsHome& home) { home.saveResult(result(1772539200007, std::nullopt, std::nullopt)); },
       rates + QStringList{idle, jitter, "tavelin_speedtest_timestamp_seconds 1772539200.007"}},
      {"a file from before the loaded pings",
       [](const MetricsHome& home) {
         QDir().mkpath(home.dataPath("databases"));
         SqliteFile old(home.dataPath("databases/speed_tests.db"));
         old.exec(
             "CREATE TABLE tests (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER NOT NULL, download REAL NOT NULL, "
             "upload REAL NOT NULL, ping REAL NOT NULL, jitter REAL NOT NULL, net TEXT NOT NULL, server TEXT, ip TEXT, "
             "data_used INTEGER NOT NULL);"
             "INSERT INTO tests (ts, download, upload, ping, jitter, net, data_used) "
             "VALUES (1772539200000, 94.5, 20.25, 12.5, 1.5, 'wifi', 0)");
       },
       rates + QStringList{idle, jitter, "tavelin_speedtest_timestamp_seconds 1772539200.000"}},
  };
  for (const auto& c : cases) {
    MetricsHome home;
    c.setUp(home);
    const QString text = home.metrics();
    EXPECT_EQ(linesOf(text, "tavelin_speedtest_").join('\n').toStdString(), c.lines.join('\n').toStdString()) << c.name;
    EXPECT_EQ(text.contains("tavelin_speedtest_"), !c.lines.isEmpty()) << c.name << ": help lines without samples";
  }
  // Reading left an old file as it was.
  MetricsHome home;
  cases[3].setUp(home);
  home.metrics();
  EXPECT_EQ(SqliteFile(home.dataPath("databases/speed_tests.db")).rows("PRAGMA table_info(tests)").size(), 10u);
}

TEST(MetricsTest, ThePlanCountsItsCycleAndScope) {
  const auto plan = [](std::int64_t bytes, const char* scope) {
    return [bytes, scope](const MetricsHome& home) {
      home.setPreference("meter.planBytes", bytes);
      home.setPreference("meter.planScope", scope);
    };
  };
  const struct {
    const char* name;
    std::function<void(const MetricsHome&)> setUp;
    bool metered;
    QStringList lines;
  } cases[] = {
      {"no preferences", [](const MetricsHome&) {}, true, {}},
      {"plan off", plan(0, "mobile"), true, {}},
      {"mobile data only",
       plan(10'000'000'000, "mobile"),
       true,
       {"tavelin_plan_bytes 10000000000", "tavelin_plan_used_ratio 0.25"}},
      {"all traffic",
       plan(10'000'000'000, "all"),
       true,
       {"tavelin_plan_bytes 10000000000", "tavelin_plan_used_ratio 0.85"}},
      {"nothing metered yet",
       plan(10'000'000'000, "mobile"),
       false,
       {"tavelin_plan_bytes 10000000000", "tavelin_plan_used_ratio 0"}},
      // The host holds an allowance to 1 PB (2^50 bytes).
      {"above the largest plan",
       plan(std::int64_t{1} << 60, "mobile"),
       true,
       {"tavelin_plan_bytes 1125899906842624",
        "tavelin_plan_used_ratio " +
            QString::number(2.5e9 / double(std::int64_t{1} << 50), 'g', QLocale::FloatingPointShortest)}},
  };
  for (const auto& c : cases) {
    MetricsHome home;
    if (c.metered) {
      home.addDay(dayKeyBefore(0), {5'000'000'000, 1'000'000'000, 2'000'000'000, 500'000'000});
      home.addDay(dayKeyBefore(40), {0, 0, 7'000'000'000, 0});  // in an earlier cycle
    }
    c.setUp(home);
    const QString text = home.metrics();
    EXPECT_EQ(linesOf(text, "tavelin_plan_").join('\n').toStdString(), c.lines.join('\n').toStdString()) << c.name;
    EXPECT_EQ(text.contains("tavelin_plan_"), !c.lines.isEmpty()) << c.name;
  }
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QString readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(MetricsTest, FailuresSayWhyAndLeaveTheTextfileAsItWas) {
  const QByteArray notDatabase = QByteArray("day,wifiRx\n2026-03-01,1\n").repeated(64);
  const struct {
    const char* name;
    std::function<void(const MetricsHome&)> setUp;
    bool textfileOnly;  // a failure of writing, which printing does not meet
    const char* says;
  } cases[] = {
      {"a folder in the usage store's place", [](const MetricsHome& home) { QDir().mkpath(home.store()); }, false,
       "cannot read the usage store"},
      {"a usage store that is not a database", [&](const MetricsHome& home) { writeFile(home.store(), notDatabase); },
       false, "file is not a database"},
      {"sums beyond 64 bits",
       [](const MetricsHome& home) {
         home.addDay("2026-03-01", {largest, 0, 0, 0});
         home.addDay("2026-03-02", {1, 0, 0, 0});
       },
       false, "integer overflow"},
      {"a history that is not a database",
       [&](const MetricsHome& home) { writeFile(home.dataPath("databases/speed_tests.db"), notDatabase); }, false,
       "cannot read the speed-test history"},
      {"preferences that are not JSON",
       [](const MetricsHome& home) { writeFile(home.configPath("host-preferences.json"), "{\"meter.planBytes\":"); },
       false, "cannot read Tavelin's settings"},
      {"a folder in the textfile's place",
       [](const MetricsHome& home) {
         QFile::remove(home.path("metrics/tavelin.prom"));
         QDir().mkpath(home.path("metrics/tavelin.prom"));
       },
       true, "cannot write"},
      {"a file in the textfile folder's place",
       [](const MetricsHome& home) {
         QDir(home.path("metrics")).removeRecursively();
         writeFile(home.path("metrics"), "not a folder\n");
       },
       true, "cannot create the folder"},
  };
  for (const auto& c : cases) {
    MetricsHome home;
    writeFile(home.path("metrics/tavelin.prom"), "tavelin_build_info{version=\"earlier\"} 1\n");
    c.setUp(home);
    const QStringList before = QDir(home.path("metrics")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString previous = readFile(home.path("metrics/tavelin.prom"));
    std::vector<QStringList> runs{{"metrics", "--textfile", home.path("metrics")}};
    if (!c.textfileOnly) runs.push_back({"metrics"});
    for (const QStringList& arguments : runs) {
      const CliRun run = home.run(arguments);
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_TRUE(run.err.startsWith("tavelin-cli: ") && run.err.contains(c.says))
          << c.name << ": " << run.err.toStdString();
      EXPECT_TRUE(run.out.isEmpty()) << c.name;
    }
    EXPECT_EQ(QDir(home.path("metrics")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before) << c.name;
    EXPECT_EQ(readFile(home.path("metrics/tavelin.prom")), previous) << c.name;
  }
}

// The host books a sample in one write transaction per minute; here a writer books them back to back
// while the command reads, and neither may fail or wait past SQLite's busy wait.
TEST(MetricsTest, AStoreBeingWrittenIsReadWholeWithoutHoldingUpItsWriter) {
  MetricsHome home;
  home.addDay(dayKeyBefore(1), {1, 1, 0, 0});
  std::atomic<int> booked = 0;
  std::atomic<int> failures = 0;
  std::atomic<qint64> slowestMs = 0;
  Background writer([&](const std::atomic<bool>& stop) {
    QElapsedTimer clock;
    while (!stop) {
      clock.start();
      try {
        Db db(home.store());
        db.exec("BEGIN IMMEDIATE");
        // Rx and Tx grow together within each transaction, so any whole read sees them equal.
        const QDateTime now = QDateTime::currentDateTime();
        db.add(UsageTable::daily, usageDayKey(now), {7, 7, 3, 3});
        db.add(UsageTable::hourly, usageHourKey(now), {7, 7, 3, 3});
        db.exec("COMMIT");
        ++booked;
      } catch (const DbError&) {
        ++failures;
      }
      slowestMs = std::max<qint64>(slowestMs, clock.elapsed());
    }
  });
  std::int64_t previous = 0;
  std::set<std::int64_t> seen;
  for (int i = 0; i < 12; ++i) {
    const CliRun run = home.run({"metrics"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const std::map<QString, QString> values = samples(run.out);
    const std::int64_t rx = values.at(R"(tavelin_receive_bytes_total{medium="wifi_ethernet"})").toLongLong();
    const std::int64_t tx = values.at(R"(tavelin_transmit_bytes_total{medium="wifi_ethernet"})").toLongLong();
    const std::int64_t mobile = values.at(R"(tavelin_receive_bytes_total{medium="mobile"})").toLongLong();
    EXPECT_EQ(rx, tx);
    EXPECT_EQ((rx - 1) / 7, mobile / 3);
    EXPECT_GE(rx, previous) << "a counter went back";
    previous = rx;
    seen.insert(rx);
  }
  writer.finish();
  EXPECT_EQ(failures, 0);
  EXPECT_GT(booked, 50);
  EXPECT_LT(slowestMs, 3000) << "the writer waited past the busy wait";
  EXPECT_GT(seen.size(), 1u) << "the reads did not overlap the writes";
}

TEST(MetricsTest, TheTextfileIsNeverSeenHalfWritten) {
  MetricsHome home;
  const QString folder = home.path("textfile");
  const QString file = folder + "/tavelin.prom";
  std::atomic<int> reads = 0;
  std::atomic<int> missingAfterFirst = 0;
  std::vector<QString> broken;
  Background reader([&](const std::atomic<bool>& stop) {
    bool appeared = false;
    while (!stop) {
      QFile prom(file);
      if (!prom.open(QIODevice::ReadOnly)) {
        if (appeared) ++missingAfterFirst;
        continue;
      }
      appeared = true;
      ++reads;
      const QString text = QString::fromUtf8(prom.readAll());
      if (!text.startsWith("# HELP tavelin_receive_bytes_total ") || !text.endsWith("\"} 1\n") ||
          !text.contains("tavelin_plan_used_ratio "))
        broken.push_back(text);
    }
  });
  home.setPreference("meter.planBytes", std::int64_t{1'000'000});
  for (int i = 0; i < 20; ++i) {
    home.addDay(dayKeyBefore(i % 3), {1000 * i, 0, 1000 * i, 0});  // each text differs from the last
    const CliRun run = home.run({"metrics", "--textfile", folder});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty());
  }
  reader.finish();
  EXPECT_GT(reads, 20);
  EXPECT_EQ(missingAfterFirst, 0);
  EXPECT_TRUE(broken.empty()) << broken.front().toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"tavelin.prom"});
  EXPECT_EQ(readFile(file), home.metrics());
}

// A free loopback port, for a server started next.
quint16 freePort() {
  QTcpServer listener;
  listener.listen(QHostAddress::LocalHost);
  return listener.serverPort();
}

TEST(MetricsTest, NodeExportersTextfileCollectorServesTheFigures) {
  const QString exporter = program("prometheus-node-exporter");
  const QString curl = program("curl");
  ASSERT_FALSE(exporter.isEmpty() || curl.isEmpty());
  MetricsHome home;
  home.addDay(dayKeyBefore(0), {1000, 200, 30, 4});
  home.saveResult(result(1772539200123, 40, std::nullopt));
  const QString folder = home.path("textfile");
  ASSERT_EQ(home.run({"metrics", "--textfile", folder}).status, 0);

  const quint16 port = freePort();
  QProcess node;
  node.setProcessChannelMode(QProcess::MergedChannels);
  node.start(exporter, {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port), "--collector.disable-defaults",
                        "--collector.textfile", "--collector.textfile.directory=" + folder});
  ASSERT_TRUE(node.waitForStarted()) << node.errorString().toStdString();
  QString scrape;
  for (int attempt = 0; attempt < 100 && node.state() == QProcess::Running; ++attempt) {
    QProcess fetch;
    fetch.start(curl, {"-sSf", "--max-time", "5", QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)});
    fetch.waitForFinished(10'000);
    if (fetch.exitStatus() == QProcess::NormalExit && fetch.exitCode() == 0) {
      scrape = QString::fromUtf8(fetch.readAllStandardOutput());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  node.terminate();
  node.waitForFinished(10'000);
  ASSERT_FALSE(scrape.isEmpty()) << "node_exporter did not answer: " << node.readAll().toStdString();

  const std::map<QString, QString> values = samples(scrape);
  const std::map<QString, QString> expected{
      {R"(tavelin_receive_bytes_total{medium="wifi_ethernet"})", "1000"},
      {R"(tavelin_transmit_bytes_total{medium="mobile"})", "4"},
      {"tavelin_speedtest_download_bytes_per_second", "1.18125e+07"},  // node_exporter writes its own floats
      {R"(tavelin_speedtest_latency_seconds{load="download"})", "0.04"},
      {R"(tavelin_build_info{version=")" TAVELIN_VERSION R"("})", "1"},
      {"node_textfile_scrape_error", "0"},
  };
  for (const auto& [series, value] : expected) {
    ASSERT_TRUE(values.contains(series)) << series.toStdString() << " is not in the scrape:\n" << scrape.toStdString();
    EXPECT_EQ(values.at(series), value) << series.toStdString();
  }
  EXPECT_TRUE(scrape.contains("# TYPE tavelin_receive_bytes_total counter"));
  EXPECT_FALSE(values.contains(R"(tavelin_speedtest_latency_seconds{load="upload"})"));
}

}  // namespace
