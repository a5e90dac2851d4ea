#include "app/data/database.h"

#include <sqlite3.h>

namespace {

constexpr int busyTimeoutMs = 5000;

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

[[noreturn]] void fail(sqlite3* db, const QString& doing) {
  throw DatabaseError(QStringLiteral("%1: %2").arg(doing, QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

void bind(sqlite3* db, sqlite3_stmt* statement, int index, const QVariant& value) {
  int status = SQLITE_OK;
  switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      status = sqlite3_bind_null(statement, index);
      break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      status = sqlite3_bind_int64(statement, index, value.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      status = sqlite3_bind_double(statement, index, value.toDouble());
      break;
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      status = sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
      break;
    }
    default: {
      const QByteArray text = value.isNull() ? QByteArray() : value.toString().toUtf8();
      status = value.isNull()
                   ? sqlite3_bind_null(statement, index)
                   : sqlite3_bind_text64(statement, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  if (status != SQLITE_OK) fail(db, "Binding a value failed");
}

QVariant column(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, index);
    case SQLITE_TEXT:
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                               sqlite3_column_bytes(statement, index));
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, index)),
                        sqlite3_column_bytes(statement, index));
    default:
      return QVariant();
  }
}

std::vector<Row> run(sqlite3* db, const QString& sql, const QVariantList& arguments) {
  sqlite3_stmt* raw = nullptr;
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK) {
    fail(db, "Preparing a statement failed");
  }
  const Statement statement(raw, &sqlite3_finalize);
  for (int i = 0; i < arguments.size(); ++i) bind(db, raw, i + 1, arguments[i]);
  std::vector<Row> rows;
  for (int status = sqlite3_step(raw); status != SQLITE_DONE; status = sqlite3_step(raw)) {
    if (status != SQLITE_ROW) fail(db, "Running a statement failed");
    Row row;
    for (int c = 0; c < sqlite3_column_count(raw); ++c)
      row.insert(QString::fromUtf8(sqlite3_column_name(raw, c)), column(raw, c));
    rows.push_back(std::move(row));
  }
  return rows;
}

void inTransaction(sqlite3* db, const std::function<void()>& body) {
  run(db, "BEGIN IMMEDIATE", {});
  try {
    body();
    run(db, "COMMIT", {});
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void migrate(sqlite3* db, int version, const std::vector<QString>& schema) {
  const auto found = run(db, "PRAGMA user_version", {});
  if (found.empty() || found.front().first().toInt() != 0) return;
  inTransaction(db, [&] {
    for (const auto& statement : schema) run(db, statement, {});
    run(db, QStringLiteral("PRAGMA user_version = %1").arg(version), {});
  });
}

}  // namespace

Database::Database(QString path) : path(std::move(path)), thread([this] { _loop(); }) {}

Database::~Database() {
  {
    std::lock_guard lock(mutex);
    closing = true;
  }
  wake.notify_one();
  thread.join();
}

QCoro::Task<std::shared_ptr<Database>> Database::open(QString path, int version, std::vector<QString> schema) {
  std::shared_ptr<Database> database(new Database(path));
  QFuture<bool> opened = database->_post<bool>([path, version, schema, database = database.get()](sqlite3*) {
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &database->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      fail(database->db, "Couldn't open " + path);
    }
    // Another process (the command-line tool) may hold the write lock for a moment.
    sqlite3_busy_timeout(database->db, busyTimeoutMs);
    try {
      migrate(database->db, version, schema);
    } catch (const DatabaseError& error) {
      throw DatabaseError(QStringLiteral("Couldn't open %1: %2").arg(path, error.what()).toStdString());
    }
    return true;
  });
  co_await opened;
  co_return database;
}

QCoro::Task<std::vector<Row>> Database::query(QString sql, QVariantList arguments) {
  QFuture<std::vector<Row>> rows =
      _post<std::vector<Row>>([sql, arguments](sqlite3* db) { return run(db, sql, arguments); });
  co_return co_await rows;
}

QCoro::Task<qint64> Database::insert(QString sql, QVariantList arguments) {
  QFuture<qint64> id = _post<qint64>([sql, arguments](sqlite3* db) {
    run(db, sql, arguments);
    return static_cast<qint64>(sqlite3_last_insert_rowid(db));
  });
  co_return co_await id;
}

QCoro::Task<int> Database::execute(QString sql, QVariantList arguments) {
  QFuture<int> changed = _post<int>([sql, arguments](sqlite3* db) {
    run(db, sql, arguments);
    return sqlite3_changes(db);
  });
  co_return co_await changed;
}

QCoro::Task<> Database::transaction(std::function<void(const Statements& run)> body) {
  QFuture<bool> done = _post<bool>([body = std::move(body)](sqlite3* db) {
    const Statements statements = [db](const QString& sql, const QVariantList& arguments) {
      return run(db, sql, arguments);
    };
    inTransaction(db, [&] { body(statements); });
    return true;
  });
  co_await done;
}

template <typename T>
QFuture<T> Database::_post(std::function<T(sqlite3*)> job) {
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  {
    std::lock_guard lock(mutex);
    jobs.push_back([this, promise, job = std::move(job)] {
      try {
        promise->addResult(job(db));
      } catch (...) {
        promise->setException(std::current_exception());
      }
      promise->finish();
    });
  }
  wake.notify_one();
  return future;
}

void Database::_loop() {
  for (;;) {
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return closing || !jobs.empty(); });
    if (jobs.empty()) break;  // closing, and every issued statement has run
    auto job = std::move(jobs.front());
    jobs.pop_front();
    lock.unlock();
    job();
  }
  sqlite3_close_v2(db);
}
