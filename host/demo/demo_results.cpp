/*
 * Fills the SQLite results table with repeatable made-up rows. After the folder, the database and
 * the table are ensured, one prepared statement inserts the rows within one transaction, stepping
 * back in time from `now`. The figures come from two generators fed by the same seed, and the
 * order of the draws matters: adding or moving one changes every figure drawn after it from that
 * generator. A failed step ends the work with a message.
 */
#include "host/demo/demo_results.h"

#include <array>
#include <cmath>
#include <memory>
#include <random>

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The App's table, as the App has it (schema version 1 with the loaded pings added).
constexpr const char* createTests =
    "CREATE TABLE IF NOT EXISTS tests (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER NOT NULL, "
    "download REAL NOT NULL, upload REAL NOT NULL, ping REAL NOT NULL, jitter REAL NOT NULL, net TEXT NOT NULL, "
    "server TEXT, ip TEXT, data_used INTEGER NOT NULL, loaded_ping_down REAL, loaded_ping_up REAL);"
    "PRAGMA user_version = 1;";

constexpr const char* insertTest =
    "INSERT INTO tests (ts, download, upload, ping, jitter, net, server, ip, data_used, loaded_ping_down, "
    "loaded_ping_up) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Data-centre codes and cities as the service reports them; an empty one stands for an unknown server.
constexpr std::array<const char*, 6> servers{"FRA", "AMS", "Stockholm", "LHR", "CPH", ""};

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

double uniform(std::mt19937_64& generator, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(generator);
}

}  // namespace

QString DemoResults::databasePath() {
  const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  return data.filePath("databases/speed_tests.db");
}

std::optional<QString> DemoResults::seed(int count, std::uint64_t seed, const QDateTime& now) {
  const QString path = databasePath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return "cannot create " + QFileInfo(path).absolutePath();
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open(path.toUtf8().constData(), &raw);
  // Owned before the result is checked, because SQLite usually hands out a handle even when
  // opening fails, and that handle holds the message and must be closed.
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (opened != SQLITE_OK) return QString("cannot open %1: %2").arg(path, sqlite3_errmsg(raw));
  const auto failed = [&] { return QString("cannot write %1: %2").arg(path, sqlite3_errmsg(db.get())); };
  if (sqlite3_exec(db.get(), createTests, nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  // One transaction for all rows: a return before COMMIT closes the connection, which rolls the
  // inserts back.
  if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  sqlite3_stmt* rawStatement = nullptr;
  if (sqlite3_prepare_v2(db.get(), insertTest, -1, &rawStatement, nullptr) != SQLITE_OK) return failed();
  // Declared after `db` so that it is finalized first; sqlite3_close refuses to close a connection
  // that still has a statement.
  std::unique_ptr<sqlite3_stmt, Closer> statement(rawStatement);

  std::mt19937_64 generator(seed ^ 0x9e3779b97f4a7c15ULL);
  // A generator of its own, so that the other figures stay what they were before loaded pings.
  std::mt19937_64 loadedGenerator(seed ^ 0x6a09e667f3bcc909ULL);
  QDateTime when = now.addSecs(-50 * 60);
  for (int i = 0; i < count; ++i) {
    const double roll = uniform(generator, 0, 1);
    const char* net = roll < 0.6 ? "wifi" : roll < 0.85 ? "ethernet" : "mobile";
    // Rates spread over three orders of magnitude, slower on mobile data.
    const double download = std::exp(uniform(generator, std::log(net[0] == 'm' ? 4.0 : 30.0), std::log(940.0)));
    const double upload = download * uniform(generator, 0.08, 0.6);
    const double ping = uniform(generator, net[0] == 'm' ? 25 : 6, net[0] == 'm' ? 80 : 35);
    // Ping is at least 6, so the upper bound is at least 1.5 and stays above 0.4.
    const double jitter = uniform(generator, 0.4, ping / 4);
    const char* server = servers[std::size_t(uniform(generator, 0, servers.size()))];
    const bool knowsIp = uniform(generator, 0, 1) < 0.8;
    // Megabits per second become bytes over 8 to 12 seconds: 100 down and 20 up for 10 s give
    // 150,000,000.
    const auto dataUsed = std::int64_t((download + upload) * 1e6 / 8 * uniform(generator, 8, 12));
    // A stepped statement must be reset before it takes new values. Reset keeps the old bindings,
    // hence the explicit NULLs below.
    sqlite3_reset(statement.get());
    sqlite3_bind_int64(statement.get(), 1, when.toMSecsSinceEpoch());
    sqlite3_bind_double(statement.get(), 2, download);
    sqlite3_bind_double(statement.get(), 3, upload);
    sqlite3_bind_double(statement.get(), 4, ping);
    sqlite3_bind_double(statement.get(), 5, jitter);
    sqlite3_bind_text(statement.get(), 6, net, -1, SQLITE_STATIC);
    if (*server)
      sqlite3_bind_text(statement.get(), 7, server, -1, SQLITE_STATIC);
    else
      sqlite3_bind_null(statement.get(), 7);
    const QByteArray ip = QString("203.0.113.%1").arg(1 + i % 250).toLatin1();
    // SQLite copies this text, as `ip` dies with the iteration; the literals bound above can be
    // static.
    if (knowsIp)
      sqlite3_bind_text(statement.get(), 8, ip.constData(), -1, SQLITE_TRANSIENT);
    else
      sqlite3_bind_null(statement.get(), 8);
    sqlite3_bind_int64(statement.get(), 9, dataUsed);
    // The oldest third was stored before loaded pings were measured.
    if (i < count * 2 / 3) {
      // For a count of 10 the limit is 6, so results 0 to 5 get loaded pings and the four older
      // ones NULL.
      sqlite3_bind_double(statement.get(), 10, ping + uniform(loadedGenerator, 4, 70));
      sqlite3_bind_double(statement.get(), 11, ping + uniform(loadedGenerator, 10, 180));
    } else {
      sqlite3_bind_null(statement.get(), 10);
      sqlite3_bind_null(statement.get(), 11);
    }
    if (sqlite3_step(statement.get()) != SQLITE_DONE) return failed();
    // Rows go in newest first, so ids rise while the times fall, by 2 to 60 hours a row.
    when = when.addSecs(-std::int64_t(uniform(generator, 2, 60) * 3600));
  }
  if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  return std::nullopt;
}
