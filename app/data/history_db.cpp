#include "app/data/history_db.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/app_paths.h"

namespace {

constexpr int schemaVersion = 1;

const QString createTests = QStringLiteral(
    "CREATE TABLE tests ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "ts INTEGER NOT NULL, "
    "download REAL NOT NULL, "
    "upload REAL NOT NULL, "
    "ping REAL NOT NULL, "
    "jitter REAL NOT NULL, "
    "net TEXT NOT NULL, "
    "server TEXT, "
    "ip TEXT, "
    "data_used INTEGER NOT NULL)");

// Columns added after the first release, appended to the table of a file that lacks them. A result
// stored before has NULL there: it was not measured.
const std::pair<QString, QString> addedColumns[] = {
    {QStringLiteral("loaded_ping_down"), QStringLiteral("REAL")},
    {QStringLiteral("loaded_ping_up"), QStringLiteral("REAL")},
};

void addMissingColumns(const Database::Statements& run) {
  QStringList present;
  for (const Row& column : run(QStringLiteral("PRAGMA table_info(tests)"), {}))
    present << column.value("name").toString();
  for (const auto& [name, type] : addedColumns) {
    if (!present.contains(name)) run(QStringLiteral("ALTER TABLE tests ADD COLUMN %1 %2").arg(name, type), {});
  }
}

}  // namespace

QString HistoryDb::defaultPath() { return QDir(databasesDirectory()).filePath("speed_tests.db"); }

QCoro::Task<std::shared_ptr<HistoryDb>> HistoryDb::open(QString path) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    throw DatabaseError(("Couldn't create the folder of " + path).toStdString());
  }
  const std::vector<QString> schema{createTests};
  auto db = co_await Database::open(path, schemaVersion, schema);
  try {
    co_await db->transaction(addMissingColumns);
  } catch (const DatabaseError& error) {
    throw DatabaseError(QStringLiteral("Couldn't upgrade %1: %2").arg(path, error.what()).toStdString());
  }
  co_return std::shared_ptr<HistoryDb>(new HistoryDb(std::move(db)));
}

QCoro::Task<QList<SpeedTestResult>> HistoryDb::all() {
  const QString sql = QStringLiteral("SELECT * FROM tests ORDER BY ts DESC");
  const QVariantList none;
  const auto rows = co_await db->query(sql, none);
  QList<SpeedTestResult> results;
  for (const auto& row : rows) results.append(SpeedTestResult::fromRow(row));
  co_return results;
}

QCoro::Task<SpeedTestResult> HistoryDb::insert(SpeedTestResult result) {
  // The column names are our own row keys; only the values come from the result, and they are bound.
  const QVariantMap row = result.toRow();
  const QStringList columns = row.keys();
  const QString sql = QStringLiteral("INSERT INTO tests (%1) VALUES (%2)")
                          .arg(columns.join(", "), QStringList(columns.size(), "?").join(", "));
  const QVariantList values = row.values();
  const qint64 id = co_await db->insert(sql, values);
  co_return result.withId(id);
}

QCoro::Task<> HistoryDb::remove(qint64 id) {
  const QString sql = QStringLiteral("DELETE FROM tests WHERE id = ?");
  const QVariantList arguments{id};
  co_await db->execute(sql, arguments);
}

QCoro::Task<> HistoryDb::clear() {
  const QString sql = QStringLiteral("DELETE FROM tests");
  const QVariantList none;
  co_await db->execute(sql, none);
}
