#include "host/demo/demo_speed_test.h"

#include <random>
#include <stdexcept>

#include <sqlite3.h>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include "engine/preferences_store.h"
#include "tests/app/features/speedtest/test_server.h"

namespace {

// The App stores the test length per direction under this key; 6 s is its shortest.
constexpr const char* kTestSecondsKey = "testSeconds";
constexpr int kTestSeconds = 6;

}  // namespace

DemoSpeedTest::DemoSpeedTest(bool failing) {
  try {
    certificates = std::make_unique<TestCertificates>();
    TestServer::Options options;
    if (failing) options.status = 503;
    server = std::make_unique<TestServer>(*certificates, options);
  } catch (const std::exception& error) {
    failure = QString("no local speed-test server: %1").arg(error.what());
    return;
  }
  qputenv("TAVELIN_SPEEDTEST_URL", server->base().toString().toUtf8());
  qputenv("TAVELIN_SPEEDTEST_CA", certificates->caFile().toUtf8());
  // The shortest test the App offers, so that a demo run is over in about 13 s.
  engine::PreferencesStore(engine::PreferencesStore::defaultPath("app")).set(kTestSecondsKey, kTestSeconds);
}

DemoSpeedTest::~DemoSpeedTest() = default;

namespace {

// The App's results table, as the App makes it (schema version 1).
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS tests (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER NOT NULL, "
    "download REAL NOT NULL, upload REAL NOT NULL, ping REAL NOT NULL, jitter REAL NOT NULL, net TEXT NOT NULL, "
    "server TEXT, ip TEXT, data_used INTEGER NOT NULL); PRAGMA user_version = 1;";

}  // namespace

std::optional<QString> seedPastTests(int count, std::uint64_t seed) {
  const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("databases");
  if (!QDir().mkpath(folder)) return QString("%1 could not be made").arg(folder);
  sqlite3* db = nullptr;
  const QByteArray path = QDir(folder).filePath("speed_tests.db").toUtf8();
  auto fail = [&db](const QString& what) {
    const QString why = QString("%1: %2").arg(what, db ? sqlite3_errmsg(db) : "no database");
    sqlite3_close(db);
    return std::optional<QString>(why);
  };
  if (sqlite3_open(path.constData(), &db) != SQLITE_OK) return fail("the results database could not be opened");
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return fail("no results table");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO tests (ts, download, upload, ping, jitter, net, server, ip, data_used) "
                         "VALUES (?, ?, ?, ?, ?, ?, 'Frankfurt', '203.0.113.7', ?)",
                         -1, &insert, nullptr) != SQLITE_OK)
    return fail("the insert could not be prepared");
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> spread(0.7, 1.3);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    const double download = 240 * spread(random), upload = 38 * spread(random);
    sqlite3_bind_int64(insert, 1, now - qint64(i + 1) * 20 * 3600 * 1000 - qint64(i) * 7 * 60 * 1000);
    sqlite3_bind_double(insert, 2, download);
    sqlite3_bind_double(insert, 3, upload);
    sqlite3_bind_double(insert, 4, 14 * spread(random));
    sqlite3_bind_double(insert, 5, 2.5 * spread(random));
    sqlite3_bind_text(insert, 6, i % 4 == 3 ? "ethernet" : "wifi", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 7, qint64((download + upload) * 1e6 / 8 * 10));
    if (sqlite3_step(insert) != SQLITE_DONE) {
      sqlite3_finalize(insert);
      return fail("a result could not be stored");
    }
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return std::nullopt;
}
