#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QVariant>

struct sqlite3;

// A failed database operation, with SQLite's own message.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One result row: column name to value (null, qint64, double, QString or QByteArray).
using Row = QVariantMap;

// One SQLite file behind one thread of its own. Statements run off the calling thread, strictly in
// the order they were issued; each call returns an awaitable result that resumes on the caller's
// thread. Statements and values are kept apart: values are always bound, never spliced into SQL.
class Database {
 public:
  // Opens the file, creating it when missing. A new file (schema version 0) gets `schema` and then
  // `version`, in one transaction. A file that is not a database fails with a DatabaseError and is
  // left exactly as it was.
  static QCoro::Task<std::shared_ptr<Database>> open(QString path, int version, std::vector<QString> schema);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one statement inside `transaction`'s body and returns its rows.
  using Statements = std::function<std::vector<Row>(const QString& sql, const QVariantList& arguments)>;
  // Runs `body` on the database's thread in one write transaction: either all its statements take
  // effect or, when one fails, none of them. The transaction takes the write lock before the body
  // reads anything, so what the body reads cannot change under it.
  QCoro::Task<> transaction(std::function<void(const Statements& run)> body);

  // g++ 12 may destroy a temporary twice when it is made inside a co_await expression, so callers
  // pass named values here.
  QCoro::Task<std::vector<Row>> query(QString sql, QVariantList arguments);
  // Runs a statement; returns the id of the row it inserted, if any.
  QCoro::Task<qint64> insert(QString sql, QVariantList arguments);
  // Runs a statement; returns the number of rows it changed.
  QCoro::Task<int> execute(QString sql, QVariantList arguments);

  const QString path;

 private:
  explicit Database(QString path);

  template <typename T>
  QFuture<T> _post(std::function<T(sqlite3*)> job);
  void _loop();

  sqlite3* db = nullptr;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool closing = false;
  std::thread thread;
};
