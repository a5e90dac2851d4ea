/*
 * Tests the speed test history kept in an SQLite file: creating it, storing and reading results,
 * upgrading an older table and refusing a corrupt file. Each test opens HistoryDb on a path in its
 * own temporary folder and awaits the tasks it returns. SqliteFile works on the same file
 * directly, to check what was really written or to prepare rows that HistoryDb did not write.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/data/history_db.h"
#include "tests/app/data/sqlite_file.h"
#include "tests/support/await_task.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Builds a result without an id, as it is before insert() gives it one. The fixed numbers are
// upload 12.5, ping 14.25 and jitter 1.5, and both loaded pings are left empty.
SpeedTestResult result(qint64 ms, double download, std::optional<QString> server = "Frankfurt",
                       std::optional<QString> ip = "203.0.113.7") {
  return {std::nullopt, QDateTime::fromMSecsSinceEpoch(ms),
          download,     12.5,
          14.25,        1.5,
          "wifi",       server,
          ip,           123'456'789,
          std::nullopt, std::nullopt};
}

class HistoryDbTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  // Must stay below `dir`, which it is built from. Opening the database has to create the missing
  // folder as well.
  QString path = dir.filePath("databases/speed_tests.db");  // the folder does not exist yet
};

TEST_F(HistoryDbTest, FirstOpenCreatesTheFileWithTheTestsTable) {
  auto db = awaitTask(HistoryDb::open(path));
  EXPECT_TRUE(awaitTask(db->all()).isEmpty());
  SqliteFile file(path);
  // The columns are position, name, type, NOT NULL flag, default and primary key flag. Server, ip
  // and the loaded pings may be NULL, since a result can lack them.
  EXPECT_EQ(file.rows("PRAGMA table_info(tests)"), (Rows{{"0", "id", "INTEGER", "0", "NULL", "1"},
                                                         {"1", "ts", "INTEGER", "1", "NULL", "0"},
                                                         {"2", "download", "REAL", "1", "NULL", "0"},
                                                         {"3", "upload", "REAL", "1", "NULL", "0"},
                                                         {"4", "ping", "REAL", "1", "NULL", "0"},
                                                         {"5", "jitter", "REAL", "1", "NULL", "0"},
                                                         {"6", "net", "TEXT", "1", "NULL", "0"},
                                                         {"7", "server", "TEXT", "0", "NULL", "0"},
                                                         {"8", "ip", "TEXT", "0", "NULL", "0"},
                                                         {"9", "data_used", "INTEGER", "1", "NULL", "0"},
                                                         {"10", "loaded_ping_down", "REAL", "0", "NULL", "0"},
                                                         {"11", "loaded_ping_up", "REAL", "0", "NULL", "0"}}));
  EXPECT_EQ(file.rows("PRAGMA user_version"), (Rows{{"1"}}));
  // SQLite creates this table along with the first AUTOINCREMENT table and fills it on the first
  // insert, so here it exists but is empty.
  EXPECT_EQ(file.rows("SELECT name FROM sqlite_sequence"), Rows{}) << "AUTOINCREMENT keeps its sequence table";
}

TEST_F(HistoryDbTest, ResultsRoundTripNewestFirst) {
  auto db = awaitTask(HistoryDb::open(path));
  // The newer result is inserted first and gets the lower id, so the order checked below can only
  // come from the time, not from the ids.
  const SpeedTestResult unknownServer = result(1'700'000'000'123, 95.5, std::nullopt, std::nullopt);
  const SpeedTestResult older = result(1'600'000'000'000, 10);
  const SpeedTestResult kept = awaitTask(db->insert(unknownServer));
  const SpeedTestResult keptOlder = awaitTask(db->insert(older));
  ASSERT_TRUE(kept.id && keptOlder.id);
  EXPECT_NE(*kept.id, *keptOlder.id);
  EXPECT_EQ(kept, unknownServer.withId(*kept.id));

  EXPECT_EQ(awaitTask(db->all()), (QList<SpeedTestResult>{kept, keptOlder}));
  SqliteFile file(path);
  // A missing server or ip is stored as NULL, not as empty text, and the time keeps its
  // milliseconds.
  EXPECT_EQ(file.rows("SELECT server, ip, ts FROM tests WHERE id = 1"), (Rows{{"NULL", "NULL", "1700000000123"}}));

  // A whole number written into a REAL column comes back as a real.
  file.exec(
      "INSERT INTO tests (ts, download, upload, ping, jitter, net, data_used) VALUES (5, 50, 20, 9, 0, 'mobile', 7)");
  const auto all = awaitTask(db->all());
  ASSERT_EQ(all.size(), 3);
  // Its time of 5 ms makes the added row the oldest, hence the last.
  EXPECT_EQ(all.back().download, 50.0);
  EXPECT_EQ(all.back().net, "mobile");
  EXPECT_FALSE(all.back().server);
}

// A results file written before the loaded pings were measured: every row stays, reads back without
// them, and the file takes new results with them.
TEST_F(HistoryDbTest, AFileWithoutTheLoadedColumnsKeepsItsRowsAndGainsTheColumns) {
  // SQLite creates a missing file but not a missing folder, and HistoryDb has not run yet.
  QDir().mkpath(dir.filePath("databases"));
  {
    // The block closes this connection before HistoryDb opens the file.
    SqliteFile old(path);
    // The version is already 1, the same as in a new file, so it cannot reveal the old layout;
    // only the missing columns can.
    old.exec(
        "CREATE TABLE tests (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER NOT NULL, download REAL NOT NULL, "
        "upload REAL NOT NULL, ping REAL NOT NULL, jitter REAL NOT NULL, net TEXT NOT NULL, server TEXT, ip TEXT, "
        "data_used INTEGER NOT NULL);"
        "PRAGMA user_version = 1;"
        "INSERT INTO tests VALUES (1, 1000, 50.5, 10, 12, 1.5, 'wifi', 'Frankfurt', '203.0.113.7', 700);"
        "INSERT INTO tests VALUES (2, 3000, 8, 2, 40, 6, 'mobile', NULL, NULL, 90);"
        "INSERT INTO tests VALUES (7, 2000, 300, 90, 5, 0.5, 'ethernet', 'AMS', NULL, 4000);");
  }
  // The first old row as it should read back; jitter, network, server and ip already match the
  // helper's values.
  SpeedTestResult before = result(1000, 50.5);
  before.upload = 10;
  before.ping = 12;
  before.dataUsed = 700;

  auto db = awaitTask(HistoryDb::open(path));
  const auto kept = awaitTask(db->all());
  ASSERT_EQ(kept.size(), 3);
  // The times 3000, 2000 and 1000 belong to the ids 2, 7 and 1.
  EXPECT_EQ((std::vector<qint64>{*kept[0].id, *kept[1].id, *kept[2].id}), (std::vector<qint64>{2, 7, 1}));
  EXPECT_EQ(kept[2], before.withId(1));
  for (const auto& r : kept) EXPECT_FALSE(r.loadedPingDown || r.loadedPingUp) << "row " << *r.id;

  SqliteFile file(path);
  // The new columns come after data_used, in the same order as in a new file.
  EXPECT_EQ(file.rows("SELECT name, type FROM pragma_table_info('tests') WHERE cid >= 9"),
            (Rows{{"data_used", "INTEGER"}, {"loaded_ping_down", "REAL"}, {"loaded_ping_up", "REAL"}}));
  EXPECT_EQ(file.rows("PRAGMA user_version"), (Rows{{"1"}}));

  // The second entry has only one of the two pings, so each must be stored and read on its own.
  const struct { std::optional<double> down, up; } measured[] = {{48.25, 112.5}, {31, std::nullopt}};
  for (const auto& m : measured) {
    SpeedTestResult fresh = result(9000, 20);
    fresh.loadedPingDown = m.down;
    fresh.loadedPingUp = m.up;
    const SpeedTestResult stored = awaitTask(db->insert(fresh));
    // The highest old id is 7, although only three rows exist. AUTOINCREMENT continues from the
    // highest id, not from the row count.
    EXPECT_GT(stored.id, 7) << "ids go on after the old rows";
    EXPECT_EQ(awaitTask(db->all()).front(), stored);
    // Removed again so that the history equals `kept` at the end.
    awaitTask(db->remove(*stored.id));
  }

  // Opening the upgraded file again changes nothing.
  db.reset();
  db = awaitTask(HistoryDb::open(path));
  EXPECT_EQ(awaitTask(db->all()), kept);
}

TEST_F(HistoryDbTest, StatementsRunInTheOrderIssued) {
  auto db = awaitTask(HistoryDb::open(path));
  const SpeedTestResult stored = awaitTask(db->insert(result(1000, 10)));
  // Issued back to back without waiting: the insert under the same id only works after the delete.
  auto removal = db->remove(*stored.id);
  // `stored` already has an id, and insert() keeps it instead of giving a new one. Run before the
  // delete, it would break the primary key.
  auto reinsert = db->insert(stored);
  awaitTask(std::move(removal));
  EXPECT_EQ(awaitTask(std::move(reinsert)), stored);
  EXPECT_EQ(awaitTask(db->all()), QList<SpeedTestResult>{stored});
  awaitTask(db->clear());
  EXPECT_TRUE(awaitTask(db->all()).isEmpty());
}

TEST_F(HistoryDbTest, ACorruptFileGivesAClearErrorAndIsLeftAsItWas) {
  QDir().mkpath(dir.filePath("databases"));
  QFile garbage(path);
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  // 49 bytes repeated 100 times make 4900, well past SQLite's 100-byte file header, so the file is
  // judged by its content and not as empty or cut short.
  const QByteArray bytes = QByteArray("this is not a database, but it is someone's file\n").repeated(100);
  garbage.write(bytes);
  garbage.close();

  try {
    awaitTask(HistoryDb::open(path));
    ADD_FAILURE() << "opened a corrupt file";
  } catch (const DatabaseError& error) {
    // The message must carry SQLite's own reason and the path, so that the user can tell which
    // file is meant.
    EXPECT_TRUE(QString(error.what()).contains("file is not a database")) << error.what();
    EXPECT_TRUE(QString(error.what()).contains(path)) << error.what();
  }
  ASSERT_TRUE(garbage.open(QIODevice::ReadOnly));
  // Comparing every byte shows that the failed open neither replaced nor repaired the file.
  EXPECT_EQ(garbage.readAll(), bytes);
}

}  // namespace
