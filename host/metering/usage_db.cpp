/*
 * Keeps traffic totals and the last counter reading in an SQLite file. Opening for writing creates
 * the tables and then adds columns that older files lack; after that, the other operations go
 * through prepare, which binds the arguments, and Statement, which steps through rows and
 * finalises itself. Usage is added to existing rows, while the snapshot is replaced as a whole.
 * SQLite failures surface as DbError, apart from the column additions, whose result is ignored.
 */
#include "host/metering/usage_db.h"

#include <sqlite3.h>

#include <cmath>

namespace {

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a new column also needs a step
// in _migrate. The CHECK on snapshot.id limits that table to a single row.
constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS daily_usage (\n"
    "  day TEXT PRIMARY KEY,\n"
    "  wifi_rx INTEGER NOT NULL DEFAULT 0,\n"
    "  wifi_tx INTEGER NOT NULL DEFAULT 0,\n"
    "  mobile_rx INTEGER NOT NULL DEFAULT 0,\n"
    "  mobile_tx INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS hourly_usage (\n"
    "  hour TEXT PRIMARY KEY,\n"
    "  wifi_rx INTEGER NOT NULL DEFAULT 0,\n"
    "  wifi_tx INTEGER NOT NULL DEFAULT 0,\n"
    "  mobile_rx INTEGER NOT NULL DEFAULT 0,\n"
    "  mobile_tx INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS snapshot (\n"
    "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
    "  boot INTEGER NOT NULL,\n"
    "  boot_session TEXT,\n"
    "  wifi_rx INTEGER NOT NULL,\n"
    "  wifi_tx INTEGER NOT NULL,\n"
    "  mobile_rx INTEGER NOT NULL,\n"
    "  mobile_tx INTEGER NOT NULL,\n"
    "  ts REAL NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS snapshot_iface (\n"
    "  name TEXT PRIMARY KEY,\n"
    "  rx INTEGER NOT NULL,\n"
    "  tx INTEGER NOT NULL,\n"
    "  local INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS alert_level (\n"
    "  day TEXT PRIMARY KEY,\n"
    "  level INTEGER NOT NULL\n"
    ");";

constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;  // 0x10006
constexpr int readOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
constexpr int busyTimeoutMs = 3000;
// 8 * 86400 = 691200.
constexpr std::int64_t hourlyRetention = 691200;  // seconds: 8 days

struct TableNames {
  const char* table;
  const char* key;
};

TableNames namesOf(UsageTable table) {
  return table == UsageTable::daily ? TableNames{"daily_usage", "day"} : TableNames{"hourly_usage", "hour"};
}

// Table and column names cannot be bound as parameters, so they are joined into the text; they
// come from the constants in namesOf. `excluded` is the row that was offered: 50 added to a stored
// 100 leaves 150.
std::string upsertSql(UsageTable table) {
  const auto [name, key] = namesOf(table);
  return std::string("INSERT INTO ") + name + " (" + key +
         ", wifi_rx, wifi_tx, mobile_rx, mobile_tx) VALUES (?, ?, ?, ?, ?)\nON CONFLICT(" + key +
         ") DO UPDATE SET\n"
         "  wifi_rx = wifi_rx + excluded.wifi_rx, wifi_tx = wifi_tx + excluded.wifi_tx,\n"
         "  mobile_rx = mobile_rx + excluded.mobile_rx, mobile_tx = mobile_tx + excluded.mobile_tx";
}

// Counters are unsigned; the file keeps their bits in signed 64-bit integers.
std::int64_t asStored(std::uint64_t value) { return static_cast<std::int64_t>(value); }
// Undoes asStored bit for bit: the largest unsigned value is stored as -1 and comes back
// unchanged.
std::uint64_t asCounter(std::int64_t value) { return static_cast<std::uint64_t>(value); }

}  // namespace

// A moved-from statement holds null, which sqlite3_finalize ignores.
Statement::~Statement() { sqlite3_finalize(statement); }

bool Statement::step() {
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  throw DbError{sqlite3_errmsg(db)};
}

void Statement::run() {
  while (step()) {
  }
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement, column); }

double Statement::real(int column) const { return sqlite3_column_double(statement, column); }

// NULL and values of other types give none rather than a converted string. The text is fetched
// before its length, because fetching it may convert the value and change the byte count.
std::optional<std::string> Statement::text(int column) const {
  if (sqlite3_column_type(statement, column) != SQLITE_TEXT) return std::nullopt;
  const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return std::string(chars, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

Db::Db(const QString& path, Access access) {
  const bool writing = access == Access::readWrite;
  if (sqlite3_open_v2(path.toUtf8().constData(), &handle, writing ? openFlags : readOnlyFlags, nullptr) != SQLITE_OK) {
    // SQLite normally hands back a handle even when opening fails, and it must be closed. It is
    // null when there was no memory for one, and then there is no message to read from it.
    if (!handle) throw DbError{"open failed"};
    _fail();
  }
  try {
    // Set before the schema runs, so that a lock held by another connection is waited for there
    // too.
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    if (!writing) return;
    exec(schema);
    _migrate();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the handle is closed
    // here.
    sqlite3_close_v2(handle);
    throw;
  }
}

Db::~Db() { sqlite3_close_v2(handle); }

void Db::_fail() {
  // The message belongs to the connection, so it is copied before the handle is closed.
  DbError error{sqlite3_errmsg(handle)};
  sqlite3_close_v2(handle);
  handle = nullptr;
  throw error;
}

void Db::_migrate() {
  {
    // The inner block finalises this statement before the tables are altered.
    auto version = prepare("PRAGMA user_version");
    if (version.step() && version.integer(0) > 0) return;
  }
  // Files of version 0 lack these columns; on a fresh file they exist already and the error is expected.
  sqlite3_exec(handle, "ALTER TABLE snapshot ADD COLUMN boot_session TEXT", nullptr, nullptr, nullptr);
  sqlite3_exec(handle, "ALTER TABLE snapshot_iface ADD COLUMN local INTEGER NOT NULL DEFAULT 0", nullptr, nullptr,
               nullptr);
  // Later openings see version 1 and return early.
  exec("PRAGMA user_version = 1");
}

void Db::exec(const std::string& sql) {
  if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) throw DbError{sqlite3_errmsg(handle)};
}

Statement Db::prepare(const std::string& sql, const engine::List& arguments) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) throw DbError{sqlite3_errmsg(handle)};
  // Takes ownership before binding, so a failed bind still finalises the statement.
  Statement statement(handle, raw);
  // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy each string, so
  // the arguments need not outlive this call.
  for (int i = 0; i < static_cast<int>(arguments.size()); ++i) {
    const engine::Value& value = arguments[static_cast<std::size_t>(i)];
    int code;
    if (const auto* n = value.asInt())
      code = sqlite3_bind_int64(raw, i + 1, *n);
    else if (const auto* d = value.asDouble())
      code = sqlite3_bind_double(raw, i + 1, *d);
    else if (const auto* s = value.asString())
      code = sqlite3_bind_text(raw, i + 1, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else
      code = sqlite3_bind_null(raw, i + 1);
    if (code != SQLITE_OK) throw DbError{sqlite3_errmsg(handle)};
  }
  return statement;
}

// Gives none when no snapshot was ever saved. The summed columns of the row are not read back; the
// counters come from snapshot_iface alone.
std::optional<UsageSnapshot> Db::snapshot() {
  UsageSnapshot baseline;
  {
    auto row = prepare("SELECT boot, boot_session, ts FROM snapshot WHERE id = 1");
    if (!row.step()) return std::nullopt;
    baseline.boot = {row.text(1), row.integer(0)};
    // The time is stored as seconds in a double. Rounding matters because the product may land
    // just under the whole millisecond, and truncation would then lose one.
    baseline.at = QDateTime::fromMSecsSinceEpoch(std::llround(row.real(2) * 1000));
  }
  auto rows = prepare("SELECT name, rx, tx, local FROM snapshot_iface");
  while (rows.step()) {
    const std::string name = rows.text(0).value_or("");
    baseline.counters.ifaces[name] = {asCounter(rows.integer(1)), asCounter(rows.integer(2))};
    if (rows.integer(3) != 0) baseline.counters.localOnly.insert(name);
  }
  return baseline;
}

// Opens no transaction itself, so the snapshot row and the interface rows change as one only
// inside a transaction of the caller.
void Db::saveSnapshot(const Counters& counters, const BootId& boot, const QDateTime& at) {
  engine::Value session = boot.session ? engine::Value(*boot.session) : engine::Value();
  prepare(
      "INSERT OR REPLACE INTO snapshot (id, boot, boot_session, wifi_rx, wifi_tx, mobile_rx, mobile_tx, ts) "
      "VALUES (1, ?, ?, ?, ?, ?, ?, ?)",
      {boot.time, session, asStored(counters.total(false, &IfaceBytes::rx)),
       asStored(counters.total(false, &IfaceBytes::tx)), asStored(counters.total(true, &IfaceBytes::rx)),
       asStored(counters.total(true, &IfaceBytes::tx)), static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0})
      .run();
  // Clearing first removes interfaces that are missing from this reading, so they cannot return as
  // an old baseline.
  exec("DELETE FROM snapshot_iface");
  for (const auto& [name, bytes] : counters.ifaces) {
    const bool local = counters.localOnly.contains(name);
    prepare("INSERT INTO snapshot_iface (name, rx, tx, local) VALUES (?, ?, ?, ?)",
            {name, asStored(bytes.rx), asStored(bytes.tx), local ? 1 : 0})
        .run();
  }
}

void Db::add(UsageTable table, const std::string& key, const Usage& usage) {
  // Zero usage creates no row and skips the hourly clean-up as well.
  if (usage == Usage{}) return;
  if (table == UsageTable::hourly) {
    // The cut-off follows the current clock, not `key`. At 14:30 on the 20th, rows before hour 14
    // of the 12th go and that hour itself stays.
    const auto cutOff = QDateTime::currentDateTime().addSecs(-hourlyRetention);
    prepare("DELETE FROM hourly_usage WHERE hour < ?", {usageHourKey(cutOff)}).run();
  }
  prepare(upsertSql(table), {key, usage.wifiRx, usage.wifiTx, usage.mobileRx, usage.mobileTx}).run();
}

// A day without a row reads as zero usage, not as an error.
Usage Db::usage(const std::string& day) {
  auto row = prepare("SELECT wifi_rx, wifi_tx, mobile_rx, mobile_tx FROM daily_usage WHERE day = ?", {day});
  if (!row.step()) return {};
  return {row.integer(0), row.integer(1), row.integer(2), row.integer(3)};
}

// Both ends are included. Rows come in key order, and the key is returned under "day" for the
// hourly table too.
engine::List Db::range(UsageTable table, const std::string& from, const std::string& to) {
  const auto [name, key] = namesOf(table);
  auto rows = prepare(std::string("SELECT ") + key + ", wifi_rx, wifi_tx, mobile_rx, mobile_tx FROM " + name +
                          " WHERE " + key + " >= ? AND " + key + " <= ? ORDER BY " + key,
                      {from, to});
  engine::List list;
  while (rows.step()) {
    list.push_back(engine::Map{{"day", rows.text(0).value_or("")},
                               {"wifiRx", rows.integer(1)},
                               {"wifiTx", rows.integer(2)},
                               {"mobileRx", rows.integer(3)},
                               {"mobileTx", rows.integer(4)}});
  }
  return list;
}
