// The usage store on a real SQLite file, with the kernel's readings built by the test: booking
// rules, boots, midnight, retention, the stored baseline, migration, range, clear and failures.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <map>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "host/metering/usage_store.h"
#include "tests/host/metering/sqlite_rows.h"
#include "tests/host/metering/usage_print.h"
#include "tests/support/fake_counter_platform.h"

namespace {

// Gives a local time, which is also the zone the day and hour keys are written in.
QDateTime at(const char* text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss"); }

// What the kernel shows at one moment.
struct Machine {
  // The place in the list decides the kernel index, so an interface must keep its place between
  // two machines that are to be compared.
  struct Iface {
    std::string name;
    IfaceBytes bytes;
    // Such a link gets no IP address in the fake, just the link-layer entry that is added for
    // listed interfaces.
    bool localOnly = false;
  };
  std::vector<Iface> ifaces;
  // Equal to the fake's own default, so machines that name no boot belong to one and the same
  // session.
  BootId boot{"session-1", 1700000000};
  bool narrow = false;  // the per-interface read fails, so the list's counters are used
};

using Rows = std::map<std::string, Usage>;

class UsageStoreTest : public ::testing::Test {
 protected:
  // Replaces the whole reading, so an interface missing from `machine` is gone from the kernel's
  // list. It also ends a simulated list failure and moves the uptime on by 30 s, whatever
  // wall-clock time the test then passes to sample().
  void show(const Machine& machine) {
    fake.list.clear();
    fake.stats.clear();
    fake.extraAddresses.clear();
    fake.listFails = false;
    std::uint32_t index = 1;
    for (const auto& iface : machine.ifaces) {
      fake.set(iface.name, index, iface.bytes);
      // set() has just stored statistics for this index. Without them linkStats() returns nothing,
      // while the list still carries the same counters.
      if (machine.narrow) fake.stats.erase(index);
      if (!iface.localOnly) fake.address(iface.name, {10, 0, 0, static_cast<std::uint8_t>(index)});
      ++index;
    }
    fake.boot = machine.boot;
    fake.now += 30;
  }
  // Expects five columns: the key, then wifi rx and tx, then mobile rx and tx. The map sorts by
  // key, so the order of the rows in the table does not matter to a comparison.
  Rows rows(const char* sql) {
    Rows result;
    for (const auto& r : sqliteRows(path(), sql))
      result[r[0]] = {std::stoll(r[1]), std::stoll(r[2]), std::stoll(r[3]), std::stoll(r[4])};
    return result;
  }
  Rows daily() { return rows("SELECT day, wifi_rx, wifi_tx, mobile_rx, mobile_tx FROM daily_usage"); }
  Rows hourly() { return rows("SELECT hour, wifi_rx, wifi_tx, mobile_rx, mobile_tx FROM hourly_usage"); }
  QString path() const { return dir.filePath("usage.sqlite"); }

  // Declared before `store`, whose initializer calls path() and so reads `dir`. Destruction runs
  // the other way: the store goes first, then the fake platform, then the folder.
  QTemporaryDir dir;
  FakeCounterPlatform fake;
  UsageStore store{path()};
};

// Each case takes a baseline from `before`, then samples `after` and compares the rows written.
// The expected rows are the difference of the counters, or the whole counters where the baseline
// cannot apply.
TEST_F(UsageStoreTest, BooksTheTrafficBetweenTwoSamples) {
  struct Case {
    const char* what;
    Machine before, after;
    // Wall-clock times of the two samples. They are independent of the uptime, which show() moves
    // by 30 s in each step.
    const char *then, *now;
    // Passed to the second sample, the one that books; the baseline sample is taken with false.
    bool onHotspot;
    Rows daily, hourly;
  };
  // Spelled out for the cases that have to name the boot, either to reach the `narrow` field
  // behind it or to keep its time while dropping the session.
  const BootId boot{"session-1", 1700000000};
  const Machine eth0{{{"eth0", {1000, 500}}}};
  // Worked figures: on the hotspot 5000 + 10 and 200 + 1 give mobile 5010/201. The wrap is 296
  // bytes up to 2^32 plus 200 after it, so 496. Over the long sleep 296 + 4,000,000,000 bytes pass
  // in about 44 hours of wall clock, though the uptime moved by 30 s. In the restart case a wrap
  // would mean 1,294,967,306 bytes in one second, so the 10 bytes since the restart are booked
  // instead.
  const Case cases[] = {
      {"Ethernet, 30 s apart",
       eth0,
       {{{"eth0", {6000, 700}}}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {5000, 200, 0, 0}}},
       {{"2024-03-09 12", {5000, 200, 0, 0}}}},
      {"on a hotspot everything is mobile",
       {{{"eth0", {1000, 500}}, {"wwan0", {0, 0}}}},
       {{{"eth0", {6000, 700}}, {"wwan0", {10, 1}}}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       true,
       {{"2024-03-09", {0, 0, 5010, 201}}},
       {{"2024-03-09 12", {0, 0, 5010, 201}}}},
      {"a mobile interface",
       {{{"wwan0", {0, 0}}}},
       {{{"wwan0", {300, 100}}}},
       "2024-03-09 07:10:00",
       "2024-03-09 07:10:30",
       false,
       {{"2024-03-09", {0, 0, 300, 100}}},
       {{"2024-03-09 07", {0, 0, 300, 100}}}},
      {"another boot session books the whole counters",
       {{{"eth0", {9000, 9000}}}},
       {{{"eth0", {100, 50}}}, {"session-2", 1700000000}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {100, 50, 0, 0}}},
       {{"2024-03-09 12", {100, 50, 0, 0}}}},
      {"no sessions, boot times 45 s apart: the same boot",
       {{{"eth0", {1000, 0}}}, {std::nullopt, 1000}},
       {{{"eth0", {1500, 0}}}, {std::nullopt, 1045}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {500, 0, 0, 0}}},
       {{"2024-03-09 12", {500, 0, 0, 0}}}},
      {"no sessions, boot times 61 s apart: a new boot",
       {{{"eth0", {1000, 0}}}, {std::nullopt, 1000}},
       {{{"eth0", {1500, 0}}}, {std::nullopt, 939}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {1500, 0, 0, 0}}},
       {{"2024-03-09 12", {1500, 0, 0, 0}}}},
      {"a session lost since the baseline is a new boot",
       eth0,
       {{{"eth0", {1500, 600}}}, {std::nullopt, boot.time}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {1500, 600, 0, 0}}},
       {{"2024-03-09 12", {1500, 600, 0, 0}}}},
      {"an empty baseline of the same boot books nothing",
       {{}},
       {{{"eth0", {1500, 600}}}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {},
       {}},
      {"an interface new in this boot books all it moved",
       eth0,
       {{{"eth0", {1000, 500}}, {"wlan0", {50, 60}}}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {50, 60, 0, 0}}},
       {{"2024-03-09 12", {50, 60, 0, 0}}}},
      {"a link turning local-only counts its last step",
       {{{"eth1", {0, 0}}}},
       {{{"eth1", {70, 80}, true}}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {70, 80, 0, 0}}},
       {{"2024-03-09 12", {70, 80, 0, 0}}}},
      {"a local-only link counts nothing",
       {{{"eth1", {0, 0}, true}}},
       {{{"eth1", {70, 80}, true}}},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {},
       {}},
      {"a 32-bit wrap in the list's counters",
       {{{"eth0", {wrap32 - 296, 5}}}, boot, true},
       {{{"eth0", {200, 5}}}, boot, true},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:30",
       false,
       {{"2024-03-09", {496, 0, 0, 0}}},
       {{"2024-03-09 12", {496, 0, 0, 0}}}},
      {"a wrap over a long sleep is judged on wall-clock seconds",
       {{{"eth0", {wrap32 - 296, 5}}}, boot, true},
       {{{"eth0", {4'000'000'000, 5}}}, boot, true},
       "2024-03-09 12:00:00",
       "2024-03-11 08:00:00",
       false,
       {{"2024-03-09", {4'000'000'296, 0, 0, 0}}},
       {{"2024-03-09 12", {4'000'000'296, 0, 0, 0}}}},
      {"a restart in the list's counters",
       {{{"eth0", {3'000'000'000, 5}}}, boot, true},
       {{{"eth0", {10, 5}}}, boot, true},
       "2024-03-09 12:00:00",
       "2024-03-09 12:00:01",
       false,
       {{"2024-03-09", {10, 0, 0, 0}}},
       {{"2024-03-09 12", {10, 0, 0, 0}}}},
      {"traffic across midnight goes to the previous sample's day and hour",
       eth0,
       {{{"eth0", {1100, 500}}}},
       "2024-03-09 23:59:40",
       "2024-03-10 00:00:10",
       false,
       {{"2024-03-09", {100, 0, 0, 0}}},
       {{"2024-03-09 23", {100, 0, 0, 0}}}},
      {"a clock set back books under now",
       eth0,
       {{{"eth0", {1100, 500}}}},
       "2024-03-10 10:00:00",
       "2024-03-09 09:00:00",
       false,
       {{"2024-03-09", {100, 0, 0, 0}}},
       {{"2024-03-09 09", {100, 0, 0, 0}}}},
      {"no traffic writes no row", eth0, eth0, "2024-03-09 12:00:00", "2024-03-09 12:00:30", false, {}, {}},
  };
  for (const auto& c : cases) {
    // The store object is shared by the cases, so removing its file is what takes away the rows
    // and the baseline of the case before.
    QFile::remove(path());
    show(c.before);
    // With no baseline there is nothing to subtract from, so counters that already stand at
    // 1000/500 must not be booked as traffic.
    EXPECT_EQ(store.sample(at(c.then), false), Usage{}) << c.what;
    EXPECT_TRUE(daily().empty()) << c.what;
    show(c.after);
    const Usage today = store.sample(at(c.now), c.onHotspot);
    EXPECT_EQ(daily(), c.daily) << c.what;
    EXPECT_EQ(hourly(), c.hourly) << c.what;
    // sample() returns the total of the day that `now` falls in, not the amount just booked.
    // Across midnight 100 bytes go to 2024-03-09 while the result for 2024-03-10 is zero.
    const auto booked = c.daily.find(usageDayKey(at(c.now)));
    EXPECT_EQ(today, booked == c.daily.end() ? Usage{} : booked->second) << c.what;
  }
}

// The second sample books wifi 100/10 and mobile 5/5. The third adds 150/10, which counts as
// mobile because of the hotspot, so the day stands at wifi 100/10 and mobile 155/15.
TEST_F(UsageStoreTest, ConsecutiveSamplesBookDisjointSpansAndReturnTodaysTotals) {
  const QDate today = QDate::currentDate();  // recent hours, so that none is pruned
  // The second argument is seconds, not minutes: hour(10, 30) is 10:00:30.
  const auto hour = [&](int h, int s) { return QDateTime(today, QTime(h, 0, s)); };
  show({{{"eth0", {0, 0}}, {"wwan0", {0, 0}}}});
  store.sample(hour(10, 0), false);
  show({{{"eth0", {100, 10}}, {"wwan0", {5, 5}}}});
  store.sample(hour(10, 30), false);
  show({{{"eth0", {250, 20}}, {"wwan0", {5, 5}}}});
  EXPECT_EQ(store.sample(hour(11, 0), true), (Usage{100, 10, 155, 15}));
  // The last span began at 10:00:30 but goes to hour 11, that of the new sample. Within one day
  // the new sample's hour counts; the midnight case above, where the date moves on, uses the
  // previous sample's.
  EXPECT_EQ(hourly(),
            (Rows{{usageHourKey(hour(10, 0)), {100, 10, 5, 5}}, {usageHourKey(hour(11, 0)), {0, 0, 150, 10}}}));
}

TEST_F(UsageStoreTest, AFailedCounterReadingKeepsTheLastGoodBaseline) {
  show({{{"eth0", {1000, 100}}}});
  store.sample(at("2024-03-09 12:00:00"), false);
  fake.listFails = true;
  // Moved by hand, because show() would also clear `listFails`.
  fake.now += 30;
  EXPECT_EQ(store.sample(at("2024-03-09 12:00:30"), false), Usage{});
  show({{{"eth0", {1500, 150}}}});  // the failure passed
  // 1500 - 1000 and 150 - 100: the span reaches back over the failed sample to the first one, so
  // the traffic of that time is booked late rather than lost.
  EXPECT_EQ(store.sample(at("2024-03-09 12:01:00"), false), (Usage{500, 50, 0, 0}));
}

TEST_F(UsageStoreTest, StoresTheBaselineOfEachSample) {
  // show() overwrites the fake's boot with the machine's, so the value set here is handed on
  // through `fake.boot` in both machines below.
  fake.boot = {"4b1e-boot", 1712345678};
  show({{{"eth0", {1ull << 63, 5}}, {"wlan0", {7, 8}, true}, {"wwan0", {3, 4}}}, fake.boot});
  store.sample(at("2024-03-09 12:00:00"), false);
  const auto snapshot =
      sqliteRows(path(), "SELECT id, boot, boot_session, wifi_rx, wifi_tx, mobile_rx, mobile_tx, ts FROM snapshot");
  // SQLite integers are signed 64-bit, so counters from 2^63 up are stored as negative numbers
  // with the same bits. The wifi total is 2^63 + 7, read back as -9223372036854775801, and 5 + 8 =
  // 13 sent: the local-only wlan0 is part of these totals. The time is a REAL column, hence the
  // ".0".
  const std::vector<std::vector<std::string>> expected{
      {"1", "1712345678", "4b1e-boot", "-9223372036854775801", "13", "3", "4",
       std::to_string(at("2024-03-09 12:00:00").toSecsSinceEpoch()) + ".0"}};
  EXPECT_EQ(snapshot, expected);
  EXPECT_EQ(sqliteRows(path(), "SELECT name, rx, tx, local FROM snapshot_iface ORDER BY name"),
            (std::vector<std::vector<std::string>>{
                {"eth0", "-9223372036854775808", "5", "0"}, {"wlan0", "7", "8", "1"}, {"wwan0", "3", "4", "0"}}));
  // Counters beyond the signed range survive the round trip.
  show({{{"eth0", {(1ull << 63) + 10, 5}}, {"wlan0", {7, 8}, true}, {"wwan0", {3, 4}}}, fake.boot});
  // The eth0 counter went from 2^63 to 2^63 + 10. The result is right only if the stored negative
  // number is turned back into the unsigned count before subtracting.
  EXPECT_EQ(store.sample(at("2024-03-09 12:00:30"), false), (Usage{10, 0, 0, 0}));
  EXPECT_EQ(sqliteRows(path(), "PRAGMA user_version"), (std::vector<std::vector<std::string>>{{"1"}}));
}

// Pruning is measured from the current hour, so this test works with the real clock and puts old
// rows directly into the table.
TEST_F(UsageStoreTest, KeepsHourlyRowsForEightDays) {
  show({{{"eth0", {0, 0}}}});
  store.sample(QDateTime::currentDateTime(), false);
  while (true) {
    // The key exactly eight days back is the oldest that must stay; `older`, one hour before it,
    // must go. Keys are padded from year to hour, so their text order is their time order.
    const auto cutOff = usageHourKey(QDateTime::currentDateTime().addSecs(-8 * 24 * 3600));
    const auto older = usageHourKey(QDateTime::currentDateTime().addSecs(-8 * 24 * 3600 - 3600));
    // The different wifi_rx values, 1, 2 and 3, tell the rows apart afterwards. The other counters
    // are left to the column defaults.
    sqliteRows(path(), "INSERT INTO hourly_usage (hour, wifi_rx) VALUES ('" + cutOff + "', 1), ('" + older +
                           "', 2), ('2001-01-01 00', 3)");
    show({{{"eth0", {0, 0}}}});
    store.sample(QDateTime::currentDateTime(), false);  // nothing moved: nothing is pruned
    EXPECT_EQ(hourly().size(), 3u);
    show({{{"eth0", {10, 0}}}});
    const QDateTime now = QDateTime::currentDateTime();
    // These 10 bytes are booked, and it is this writing sample that removes the two rows beyond
    // the cut-off.
    store.sample(now, false);
    // Retry when the hour turned while sampling, which moves the cut-off.
    if (usageHourKey(now.addSecs(-8 * 24 * 3600)) != cutOff) {
      // Starts the next round with an empty table, so that the count of three and the final
      // comparison hold again.
      sqliteRows(path(), "DELETE FROM hourly_usage");
      continue;
    }
    EXPECT_EQ(hourly(), (Rows{{cutOff, {1, 0, 0, 0}}, {usageHourKey(now), {10, 0, 0, 0}}}));
    break;
  }
  EXPECT_EQ(daily().size(), 1u);  // daily rows stay for ever
}

// Builds a file of the old layout, without the hourly table, the boot session or the local flag.
// No user_version is set, and SQLite's default for it is 0. The next sample has to upgrade the
// file and still use the baseline in it.
TEST_F(UsageStoreTest, MigratesAVersionZeroFile) {
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE daily_usage (day TEXT PRIMARY KEY, wifi_rx INTEGER NOT NULL DEFAULT 0, "
                     "wifi_tx INTEGER NOT NULL DEFAULT 0, mobile_rx INTEGER NOT NULL DEFAULT 0, "
                     "mobile_tx INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE snapshot (id INTEGER PRIMARY KEY CHECK (id = 1), boot INTEGER NOT NULL, "
                     "wifi_rx INTEGER NOT NULL, wifi_tx INTEGER NOT NULL, mobile_rx INTEGER NOT NULL, "
                     "mobile_tx INTEGER NOT NULL, ts REAL NOT NULL);"
                     "CREATE TABLE snapshot_iface (name TEXT PRIMARY KEY, rx INTEGER NOT NULL, tx INTEGER NOT NULL);"
                     "INSERT INTO daily_usage VALUES ('2024-03-08', 1, 2, 3, 4);"
                     "INSERT INTO snapshot VALUES (1, 1700000020, 1000, 0, 0, 0, 1709985600);"
                     "INSERT INTO snapshot_iface VALUES ('eth0', 1000, 0);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before the store samples, so this connection cannot hold a lock during the migration.
    sqlite3_close(db);
  }
  fake.boot = {std::nullopt, 1700000000};  // no session: 20 s from the stored boot time is the same boot
  show({{{"eth0", {1600, 0}}}, fake.boot});
  // 1600 - 1000 = 600: the old baseline was used. Had it been taken for another boot, the whole
  // 1600 would have been booked.
  EXPECT_EQ(store.sample(at("2024-03-09 12:00:30"), false), (Usage{600, 0, 0, 0}));
  EXPECT_EQ(sqliteRows(path(), "PRAGMA user_version"), (std::vector<std::vector<std::string>>{{"1"}}));
  // Each table holds one row, so the join without a condition gives one row as well. The session
  // is NULL because the fake has none, and eth0 has an address, so it is not local.
  EXPECT_EQ(sqliteRows(path(), "SELECT boot_session, local FROM snapshot, snapshot_iface"),
            (std::vector<std::vector<std::string>>{{"NULL", "0"}}));
  EXPECT_EQ(daily().at("2024-03-08"), (Usage{1, 2, 3, 4}));
  // Neither table is in the script above, so finding both shows that the migration created them.
  EXPECT_EQ(sqliteRows(path(), "SELECT count(*) FROM sqlite_master WHERE name IN ('hourly_usage', 'alert_level')"),
            (std::vector<std::vector<std::string>>{{"2"}}));
}

TEST_F(UsageStoreTest, RangeGivesTheExistingDaysInOrder) {
  // Added out of order, so the sorted result must come from range(). The day of the month serves
  // as mobileTx, for example 5 for 2024-03-05, which marks the rows.
  for (const char* day : {"2024-03-05", "2024-03-03", "2024-02-29", "2024-03-01"})
    store.addDaily(day, {1, 2, 3, std::stoll(std::string(day).substr(8))});
  // A second call for the same day adds to its row: wifiRx becomes 1 + 10 = 11, and the other
  // counters stay.
  store.addDaily("2024-03-01", {10, 0, 0, 0});
  store.addDaily("2024-03-02", {});  // nothing to add: no row
  const engine::List expected{
      engine::Map{{"day", "2024-03-01"}, {"wifiRx", 11}, {"wifiTx", 2}, {"mobileRx", 3}, {"mobileTx", 1}},
      engine::Map{{"day", "2024-03-03"}, {"wifiRx", 1}, {"wifiTx", 2}, {"mobileRx", 3}, {"mobileTx", 3}}};
  // Both ends belong to the range. 2024-03-02 has no row and is left out rather than filled with
  // zeros.
  EXPECT_EQ(store.range("2024-03-01", "2024-03-03"), expected);
  EXPECT_TRUE(store.range("2024-03-04", "2024-03-01").empty());
}

TEST_F(UsageStoreTest, ClearForgetsUsageAndBooksOnlyTrafficSinceTheClear) {
  show({{{"eth0", {0, 0}}}});
  store.sample(QDateTime::currentDateTime(), false);
  show({{{"eth0", {500, 50}}}});
  store.sample(QDateTime::currentDateTime(), false);
  ASSERT_FALSE(daily().empty());
  // Traffic between the last sample and the clear, 300/30 here, must not appear afterwards.
  show({{{"eth0", {800, 80}}}});
  EXPECT_EQ(store.clear(), std::nullopt);
  EXPECT_TRUE(daily().empty());
  EXPECT_TRUE(hourly().empty());
  show({{{"eth0", {900, 85}}}});
  // 900 - 800 and 85 - 80: clear() took a new baseline from the kernel's counters at that moment.
  // Keeping the old baseline would give 400/35, and having none would give zero.
  EXPECT_EQ(store.sample(QDateTime::currentDateTime(), false), (Usage{100, 5, 0, 0}));
}

// A reset that fails reports SQLite's reason and leaves every row and the baseline as they were, even
// when only a later step of it fails.
TEST_F(UsageStoreTest, AFailedClearSaysWhyAndDeletesNothing) {
  struct Case {
    const char* name;
    const char* blockingSql;  // run on a second connection that stays open during the clear
    const char* reason;
  };
  // The triggers are stored in the file, so they also act on the store's own connection, and
  // RAISE(ABORT) supplies the text expected as the reason. The third case holds the write lock
  // instead, so the clear cannot write at all.
  const Case cases[] = {
      {"hourly rows that cannot go",
       "CREATE TRIGGER keep_hours BEFORE DELETE ON hourly_usage BEGIN SELECT RAISE(ABORT, 'hours are kept'); END",
       "hours are kept"},
      {"a baseline that cannot be replaced",
       "CREATE TRIGGER keep_base BEFORE DELETE ON snapshot_iface BEGIN SELECT RAISE(ABORT, 'base is kept'); END",
       "base is kept"},
      {"another writer holding the file", "BEGIN IMMEDIATE", "database is locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also removes the trigger that the case before left in the file.
    QFile::remove(path());
    show({{{"eth0", {0, 0}}}});
    store.sample(at("2024-03-09 12:00:00"), false);
    show({{{"eth0", {500, 50}}}});
    store.sample(at("2024-03-09 12:00:30"), false);
    const Rows days = daily(), hours = hourly();
    ASSERT_FALSE(days.empty());
    // A BEFORE DELETE trigger fires per row, so with an empty table the blocked step would succeed
    // and the case would prove nothing.
    ASSERT_FALSE(hours.empty());
    const auto baseline = sqliteRows(path(), "SELECT * FROM snapshot_iface");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, c.blockingSql, nullptr, nullptr, nullptr), SQLITE_OK);
    show({{{"eth0", {800, 80}}}});
    const std::optional<std::string> failure = store.clear();
    // Releases the write lock of the third case. The trigger cases have no open transaction, so
    // there the statement fails, and its result is ignored.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(failure, std::optional<std::string>(c.reason));
    EXPECT_EQ(daily(), days);
    EXPECT_EQ(hourly(), hours);
    // The counters stood at 800/80 during the clear, so a baseline replaced in spite of the
    // failure would show up here.
    EXPECT_EQ(sqliteRows(path(), "SELECT * FROM snapshot_iface"), baseline);
  }
}

// Errors of the database must come out as empty results or a reason, not as exceptions, and the
// foreign file must stay as it is.
TEST_F(UsageStoreTest, AFileThatIsNotADatabaseGivesNeutralAnswers) {
  {
    std::ofstream garbage(path().toStdString(), std::ios::binary);
    garbage << std::string(4096, 'x');
  }
  show({{{"eth0", {10, 10}}}});
  EXPECT_EQ(store.sample(QDateTime::currentDateTime(), true), Usage{});
  EXPECT_TRUE(store.range("0000", "9999").empty());
  EXPECT_NE(store.clear(), std::nullopt) << "a reset that deleted nothing says so";
  store.addDaily("2024-03-01", {1, 1, 1, 1});
  std::ifstream in(path().toStdString(), std::ios::binary);
  // Compares the whole content, so a store that recreated or overwrote the unreadable file would
  // fail here.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));

  // SQLite creates a missing file but not missing folders, so this database cannot be opened at
  // all.
  EXPECT_EQ(UsageStore(dir.filePath("missing/folder/usage.sqlite")).sample(QDateTime::currentDateTime(), false),
            Usage{});
}

TEST_F(UsageStoreTest, ADatabaseLockedLongerThanThreeSecondsIsLeftForTheNextSample) {
  show({{{"eth0", {0, 0}}}});
  store.sample(at("2024-03-09 12:00:00"), false);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
  // Takes the write lock at once, without writing anything, and keeps it until the rollback.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  show({{{"eth0", {700, 70}}}});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(store.sample(at("2024-03-09 12:00:30"), false), Usage{});
  // A lower bound a little under three seconds, to leave room for timer inaccuracy. It shows that
  // the store waited for the lock instead of giving up at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(daily().empty());
  // The baseline must stay at 0 together with the missing rows. Had it moved to 700 alone, those
  // bytes would be lost.
  EXPECT_EQ(sqliteRows(path(), "SELECT rx FROM snapshot_iface"), (std::vector<std::vector<std::string>>{{"0"}}));

  show({{{"eth0", {900, 90}}}});
  // 900 - 0: the next sample also books the 700/70 that the locked one could not.
  EXPECT_EQ(store.sample(at("2024-03-09 12:01:00"), false), (Usage{900, 90, 0, 0}));
}

TEST(UsageStoreKeys, DayAndHourKeysInLocalTime) {
  const QDateTime date(QDate(2024, 3, 9), QTime(7, 5, 9));
  EXPECT_EQ(usageDayKey(date), "2024-03-09");
  EXPECT_EQ(usageHourKey(date), "2024-03-09 07");
  EXPECT_EQ(usageHourKey(date.addSecs(12 * 3600)), "2024-03-09 19");
  // A time given in UTC is turned into local time first. In a zone nine hours ahead, 07:05 local
  // is 22:05 UTC on the day before, yet the key must remain 2024-03-09.
  EXPECT_EQ(usageDayKey(date.toUTC()), "2024-03-09");
}

}  // namespace
