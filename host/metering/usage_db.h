#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>

#include "engine/value.h"
#include "host/metering/traffic_counters.h"
#include "host/metering/usage.h"

struct sqlite3;
struct sqlite3_stmt;

// An error of the usage database, with SQLite's message.
struct DbError {
  std::string message;
};

// The two usage tables: daily_usage keyed by day, hourly_usage keyed by hour.
enum class UsageTable { daily, hourly };

// A prepared statement with its arguments bound; finalised when it goes.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* statement) : db(db), statement(statement) {}
  ~Statement();
  Statement(Statement&& other) noexcept : db(other.db), statement(std::exchange(other.statement, nullptr)) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Advances to the next row: true with a row, false when done; DbError on failure.
  bool step();
  // Runs to the end, for statements that return no rows.
  void run();
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::optional<std::string> text(int column) const;

 private:
  sqlite3* db;
  sqlite3_stmt* statement;
};

// One connection to the usage database. Opening for writing creates the file and its tables when
// missing and brings an older file up to date; opening read-only changes nothing and fails on a
// missing file. Every operation throws DbError on failure.
class Db {
 public:
  enum class Access { readWrite, readOnly };

  explicit Db(const QString& path, Access access = Access::readWrite);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // `sql` prepared with `arguments` bound: integers, doubles and strings by type, the rest as NULL.
  Statement prepare(const std::string& sql, const engine::List& arguments = {});
  // Runs one or more statements that return no rows.
  void exec(const std::string& sql);

  std::optional<UsageSnapshot> snapshot();
  void saveSnapshot(const Counters& counters, const BootId& boot, const QDateTime& at);
  // Adds `usage` to the row of `key`; for the hourly table, drops rows older than 8 days first.
  void add(UsageTable table, const std::string& key, const Usage& usage);
  Usage usage(const std::string& day);
  engine::List range(UsageTable table, const std::string& from, const std::string& to);

  sqlite3* handle = nullptr;

 private:
  [[noreturn]] void _fail();
  void _migrate();
};
