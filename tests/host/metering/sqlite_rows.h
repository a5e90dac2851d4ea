/*
 * Runs SQL on a database file that must already exist and returns the result rows as text, with a
 * null value as "NULL"; if something fails, the rows gathered so far are returned.
 */
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include <QString>

// Reads a usage file with SQLite directly, so that tests check what is really stored.
inline std::vector<std::vector<std::string>> sqliteRows(const QString& path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int n, char** values, char**) {
          std::vector<std::string> row;
          for (int i = 0; i < n; ++i) row.emplace_back(values[i] ? values[i] : "NULL");
          static_cast<std::vector<std::vector<std::string>>*>(out)->push_back(std::move(row));
          return 0;
        },
        &rows, nullptr);
  }
  // Also needed after a failed open, which normally still hands out a handle.
  sqlite3_close(db);
  return rows;
}
