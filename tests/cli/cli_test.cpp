/*
 * Runs the command-line tool as a separate process in a throwaway home and checks its exit status,
 * output and messages. The tests first put a usage store, an unusable file or nothing at all into
 * that home, or start a local HTTPS server for speed tests, and then compare what the process
 * prints. Throughout, 0 means success, 1 a failure to read data or reach the server, and 2 a wrong
 * command line; where a run fails, standard output must stay empty. Results saved by one run are
 * read back by another in the same home.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>

#include "host/metering/usage_db.h"
#include "host/metering/usage_store.h"
#include "tests/app/data/sqlite_file.h"
#include "tests/app/features/speedtest/test_server.h"
#include "tests/cli/cli_process.h"

namespace {

// The smallest positive whole number that a double cannot hold: passing through one would turn it
// into 9007199254740992, so the lost digit would show in the output.
constexpr std::int64_t aboveDoublePrecision = (std::int64_t{1} << 53) + 1;  // 9007199254740993

// Counts back from today's local date and gives the form 2026-03-01, the same as the store's day
// keys.
QString dayKeyBefore(int days) { return QDate::currentDate().addDays(-days).toString(Qt::ISODate); }

// Creates the missing parent folders first, since opening a file for writing does not. It returns
// void because ASSERT_TRUE leaves the function with a plain return.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A loopback port that refuses connections.
QString closedPort() {
  // Without a port number listen() takes a free one chosen by the system. The listener closes when
  // the function returns, after its port has gone into the address.
  QTcpServer listener;
  listener.listen(QHostAddress::LocalHost);
  return QStringLiteral("https://127.0.0.1:%1").arg(listener.serverPort());
}

TEST(CliTest, BadCommandLinesExitWithTwoAndSayWhatIsWrong) {
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {{}, "no command given"},
      {{"speed"}, "unknown command 'speed'"},
      {{"usage", "--weekly"}, "Unknown option 'weekly'"},
      {{"history", "extra"}, "unexpected argument 'extra'"},
      {{"history", "--csv", "--json"}, "choose one of --csv and --json"},
      {{"usage", "--from", "2026-13-01"}, "'2026-13-01' is not a date"},
      {{"usage", "--from", "2026-03-05", "--to", "2026-03-04"}, "--from is after --to"},
      {{"usage", "--to"}, "Missing value after '--to'"},
      {{"speedtest", "--seconds", "7"}, "--seconds must be 6, 10 or 15"},
      {{"speedtest", "--server", "http://127.0.0.1:8080"}, "--server must be an https address"},
      {{"speedtest", "--server", "https://127.0.0.1:8443/speed"}, "--server must be an https address"},
      {{"metrics", "--json"}, "Unknown option 'json'"},
      {{"metrics", "--textfile"}, "Missing value after '--textfile'"},
      {{"metrics", "--textfile", ""}, "--textfile needs a folder"},
  };
  CliHome home;
  for (const auto& c : cases) {
    const CliRun run = home.run(c.arguments);
    // CliHome gives -1 for a crash or a timeout, so neither can pass for the 2 of a wrong command
    // line.
    EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
}

TEST(CliTest, HelpOnEveryCommandExitsWithZero) {
  const struct {
    QStringList arguments;
    const char* begins;
  } cases[] = {
      {{"--help"}, "Usage: tavelin-cli <command>"},
      {{"speedtest", "--help"}, "Usage: tavelin-cli speedtest"},
      {{"usage", "-h"}, "Usage: tavelin-cli usage"},
      {{"history", "--help"}, "Usage: tavelin-cli history"},
      {{"metrics", "-h"}, "Usage: tavelin-cli metrics [--textfile DIR]"},
  };
  CliHome home;
  for (const auto& c : cases) {
    const CliRun run = home.run(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.out.startsWith(c.begins)) << run.out.toStdString();
  }
}

// A usage store written by the host's own store code, with known days and hours.
class CliUsageTest : public testing::Test {
 protected:
  CliUsageTest() {
    QDir().mkpath(QFileInfo(home.dataPath("usage.sqlite")).absolutePath());
    UsageStore store(home.dataPath("usage.sqlite"));
    // One day before the range the tests ask for, so it must not appear there. 2026-03-03 gets no
    // entry, which makes it the empty day inside the range.
    store.addDaily("2026-02-28", {1, 1, 1, 1});
    store.addDaily("2026-03-01", {1000, 200, 0, 0});
    store.addDaily("2026-03-02", {aboveDoublePrecision, 5, 300, 7});
    store.addDaily("2026-03-04", {0, 0, 42, 1});
    // The first of the last 30 days when today counts as one of them; the entry 30 days back lies
    // just outside, so the two check both sides of the default range.
    store.addDaily(dayKeyBefore(29).toStdString(), {10, 20, 30, 40});
    store.addDaily(dayKeyBefore(30).toStdString(), {5, 5, 5, 5});
    Db db(home.dataPath("usage.sqlite"));
    // Db takes the hour key itself, so the rows can be placed in exactly the two hours the tests
    // expect.
    db.add(UsageTable::hourly, usageHourKey(earlier), {64, 32, 0, 0});
    db.add(UsageTable::hourly, usageHourKey(now), {aboveDoublePrecision, 0, 0, 1});
  }

  CliHome home;
  // Both times are fixed once, before the constructor's body runs, and used for the stored rows as
  // well as the expected output, so the keys agree even if the hour turns during the test. Keep
  // this order, as the next member is computed from this one.
  QDateTime now = QDateTime::currentDateTime();
  QDateTime earlier = now.addSecs(-3600);
};

TEST_F(CliUsageTest, RowsOfTheRangeAsCsvAndJsonKeepEveryDigit) {
  const QString hourNow = QString::fromStdString(usageHourKey(now));
  const QString hourBefore = QString::fromStdString(usageHourKey(earlier));
  // The total for 2026-03-02 is 9007199254740993 + 5 + 300 + 7 = 9007199254741305, which comes out
  // right only if no step goes through a double. Days without an entry are left out rather than
  // filled with zeros: 2026-03-03 is missing from the longer range and gives an empty array when
  // asked for alone.
  const struct {
    QStringList arguments;
    QString out;
  } cases[] = {
      {{"usage", "--from", "2026-03-01", "--to", "2026-03-04", "--csv"},
       "day,wifiRx,wifiTx,mobileRx,mobileTx,total\r\n"
       "2026-03-01,1000,200,0,0,1200\r\n"
       "2026-03-02,9007199254740993,5,300,7,9007199254741305\r\n"
       "2026-03-04,0,0,42,1,43\r\n"},
      {{"usage", "--from", "2026-03-01", "--to", "2026-03-04", "--json"},
       "[\n"
       "{\"day\":\"2026-03-01\",\"wifiRx\":1000,\"wifiTx\":200,\"mobileRx\":0,\"mobileTx\":0,\"total\":1200},\n"
       "{\"day\":\"2026-03-02\",\"wifiRx\":9007199254740993,\"wifiTx\":5,\"mobileRx\":300,\"mobileTx\":7,"
       "\"total\":9007199254741305},\n"
       "{\"day\":\"2026-03-04\",\"wifiRx\":0,\"wifiTx\":0,\"mobileRx\":42,\"mobileTx\":1,\"total\":43}\n"
       "]\n"},
      // By default the last 30 days, today included.
      {{"usage", "--csv"}, "day,wifiRx,wifiTx,mobileRx,mobileTx,total\r\n" + dayKeyBefore(29) + ",10,20,30,40,100\r\n"},
      {{"usage", "--from", "2026-03-03", "--to", "2026-03-03", "--json"}, "[]\n"},
      {{"usage", "--hourly", "--from", earlier.date().toString(Qt::ISODate), "--json"},
       "[\n{\"hour\":\"" + hourBefore +
           "\",\"wifiRx\":64,\"wifiTx\":32,\"mobileRx\":0,\"mobileTx\":0,\"total\":96},\n" + "{\"hour\":\"" + hourNow +
           "\",\"wifiRx\":9007199254740993,\"wifiTx\":0,\"mobileRx\":0,\"mobileTx\":1,\"total\":9007199254740994}\n]"
           "\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = home.run(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), c.out.toStdString()) << c.arguments.join(' ').toStdString();
  }
}

TEST_F(CliUsageTest, TheTableShowsAmountsAndTheirTotal) {
  const CliRun run = home.run({"usage", "--from", "2026-03-01", "--to", "2026-03-01"});
  EXPECT_EQ(run.status, 0);
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  // The heading, the one day and the total.
  ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
  EXPECT_TRUE(lines[1].startsWith("2026-03-01"));
  // 1000 received bytes are still shown in bytes, while the day's total of 1000 + 200 = 1200 is
  // rounded to 1 KB.
  EXPECT_TRUE(lines[1].contains("1000 B") && lines[1].endsWith(" 1 KB")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("Total"));
}

TEST_F(CliUsageTest, ReadingLeavesAnOlderStoreAsItWas) {
  // Opening for writing would bring a file of version 0 up to version 1.
  SqliteFile(home.dataPath("usage.sqlite")).exec("PRAGMA user_version = 0");
  EXPECT_EQ(home.run({"usage", "--csv"}).status, 0);
  // SQLite keeps this number in the file itself, so a 0 after the run shows that the tool did not
  // upgrade the store.
  EXPECT_EQ(SqliteFile(home.dataPath("usage.sqlite")).rows("PRAGMA user_version")[0][0], "0");
}

enum class Unreadable { missing, directory, notDatabase };

TEST(CliTest, FilesThatCannotBeReadFailWithOneAndAClearMessage) {
  using enum Unreadable;
  const struct {
    const char* name;
    QStringList arguments;
    const char* file;
    Unreadable kind;
    const char* says;
  } cases[] = {
      {"no usage store", {"usage"}, "usage.sqlite", missing, "no usage store at"},
      {"a folder in its place", {"usage", "--json"}, "usage.sqlite", directory, "cannot read the usage store"},
      {"not a database", {"usage", "--csv"}, "usage.sqlite", notDatabase, "file is not a database"},
      {"history not a database",
       {"history"},
       "databases/speed_tests.db",
       notDatabase,
       "cannot read the speed-test history"},
      {"history in a folder",
       {"history", "--csv"},
       "databases/speed_tests.db",
       directory,
       "cannot read the speed-test history"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh home, because several put different things at the same path. For a
    // missing file the home simply stays empty.
    CliHome home;
    const QString path = home.dataPath(c.file);
    if (c.kind == directory) QDir().mkpath(path);
    // The 24 bytes of text become 1536, well beyond SQLite's 100-byte header, so it is the content
    // and not a short length that SQLite refuses.
    if (c.kind == notDatabase) writeFile(path, QByteArray("day,wifiRx\n2026-03-01,1\n").repeated(64));
    const CliRun run = home.run(c.arguments);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_TRUE(run.err.startsWith("tavelin-cli: ") && run.err.contains(c.says))
        << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << c.name;
  }
}

TEST(CliTest, AHistoryNotStartedYetIsEmpty) {
  // Shared by the three runs, so a database created by one of them would still be there for the
  // check at the end.
  CliHome home;
  const struct {
    QStringList arguments;
    QString out;
  } cases[] = {
      {{"history", "--json"}, "[]\n"},
      {{"history", "--csv"},
       "id,time,ping,jitter,download,upload,loadedPingDown,loadedPingUp,server,ip,network,dataUsed\r\n"},
      {{"history"}, "No speed tests saved yet.\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = home.run(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_FALSE(QFileInfo::exists(home.dataPath("databases/speed_tests.db")));  // reading created nothing
}

// Speed tests against the local HTTPS stand-in for the service, its CA made for this run.
class CliSpeedTestTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made once for the whole suite. The server is built from the certificates, so they come first
    // here and go last in the teardown.
    certificates = new TestCertificates;
    server = new TestServer(*certificates, {});
  }
  static void TearDownTestSuite() {
    delete server;
    delete certificates;
  }

  // Puts the common options first and the case's own after them. Six seconds is the shortest of
  // the accepted durations 6, 10 and 15.
  QStringList against(QStringList arguments) const {
    return QStringList{"speedtest", "--server", server->base().toString(), "--seconds", "6"} + arguments;
  }

  static inline TestCertificates* certificates = nullptr;
  static inline TestServer* server = nullptr;
  CliHome home;
};

TEST_F(CliSpeedTestTest, AJsonResultIsSavedToTheHistoryAndNoSaveKeepsItOut) {
  // The server counts across the whole suite, so the difference from this value is what it sent
  // during this run.
  const long long sentBefore = server->bytesSent;
  const CliRun run = home.run(against({"--json", "--cacert", certificates->caFile()}));
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty()) << "no progress lines without a terminal: " << run.err.toStdString();
  // Together with the check of the last character this means that the whole result is on one line.
  ASSERT_EQ(run.out.count('\n'), 1);
  ASSERT_TRUE(run.out.endsWith('\n'));
  const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
  // QJsonObject returns its keys sorted, so this list is alphabetical whatever order the tool
  // prints them in.
  EXPECT_EQ(result.keys(), (QStringList{"city", "colo", "dataUsed", "download", "ip", "jitter", "loadedPingDown",
                                        "loadedPingUp", "network", "ping", "time", "upload"}));
  // Date and time to the millisecond, followed by Z or an offset such as +01:00.
  EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)")
                  .match(result["time"].toString())
                  .hasMatch())
      << result["time"].toString().toStdString();
  EXPECT_EQ(result["colo"].toString(), "FRA");
  EXPECT_EQ(result["city"].toString(), "Frankfurt");
  EXPECT_EQ(result["ip"].toString(), "203.0.113.7");
  EXPECT_EQ(result["network"].toString(), "other");  // no host to ask
  EXPECT_GT(result["download"].toDouble(), 0);
  EXPECT_GT(result["upload"].toDouble(), 0);
  EXPECT_GT(result["ping"].toDouble(), 0);
  // A lower bound: the server's figure covers what it sent, and the upload comes on top of that.
  EXPECT_GE(result["dataUsed"].toDouble(), double(server->bytesSent - sentBefore));
  // A loaded ping may be null, but a number must be above zero.
  for (const char* loaded : {"loadedPingDown", "loadedPingUp"})
    EXPECT_TRUE(result[loaded].isNull() || result[loaded].toDouble() > 0) << loaded;

  const CliRun history = home.run({"history", "--csv"});
  ASSERT_EQ(history.status, 0);
  const QStringList rows = history.out.split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 2) << history.out.toStdString();
  const QStringList fields = rows[1].split(',');
  // As many as the CSV heading has columns. Counting id as 0, field 1 is the time, 8 the server
  // and 11 the data used.
  ASSERT_EQ(fields.size(), 12);
  EXPECT_EQ(fields[1], result["time"].toString());
  EXPECT_EQ(fields[8], "Frankfurt");
  // JSON numbers arrive as doubles; printing one directly could give an exponent or drop digits,
  // so it is made a whole number first.
  EXPECT_EQ(fields[11], QString::number(qint64(result["dataUsed"].toDouble())));

  // Run without --json too, so the same run also covers the readable summary with its labels.
  const CliRun unsaved = home.run(against({"--no-save", "--cacert", certificates->caFile()}));
  ASSERT_EQ(unsaved.status, 0) << unsaved.err.toStdString();
  for (const char* label : {"Ping", "Download", "Upload", "Loaded ping", "Server", "Data used"})
    EXPECT_TRUE(unsaved.out.contains(label)) << unsaved.out.toStdString();
  EXPECT_TRUE(unsaved.out.contains("Frankfurt (FRA)"));
  const CliRun after = home.run({"history", "--json"});
  // Each saved test has one id, so a count of 1 means that the first run is there and the second
  // is not.
  EXPECT_EQ(after.out.count("\"id\":"), 1) << after.out.toStdString();
}

TEST_F(CliSpeedTestTest, ServersThatCannotBeReachedOrTrustedFailWithOne) {
  // The certificate cases differ in what the tool can check the server against: a CA that did not
  // sign it, the system's CAs, which do not include the one made for this run, and a file that
  // does not exist.
  const struct {
    const char* name;
    QStringList arguments;
    const char* says;
  } cases[] = {
      {"nothing listens", {"speedtest", "--server", closedPort(), "--seconds", "6"}, "Couldn't reach the test server"},
      {"signed by another CA", against({"--cacert", certificates->otherCaFile()}), "certificate"},
      {"only the system's CAs", against({}), "certificate"},
      {"no such CA file", against({"--cacert", "/nonexistent/ca.pem"}), "cannot read the certificate file"},
  };
  for (const auto& c : cases) {
    const CliRun run = home.run(c.arguments);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_TRUE(run.err.contains(c.says)) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << c.name;
  }
  // Checked after all four failures: a test that fails leaves no entry in the history.
  EXPECT_EQ(home.run({"history", "--json"}).out, "[]\n");
}

}  // namespace
