#pragma once

#include <memory>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "app/data/database.h"
#include "app/data/speed_test_result.h"

// The results database: the file "speed_tests.db" with its one table "tests". Every operation runs
// on the database's own thread, in the order issued; failures are DatabaseErrors.
class HistoryDb {
 public:
  static QString defaultPath();

  // Opens or creates the file (and its folder).
  static QCoro::Task<std::shared_ptr<HistoryDb>> open(QString path = defaultPath());

  // Every result, newest first.
  QCoro::Task<QList<SpeedTestResult>> all();
  // Stores the result (under its own id when it has one) and returns it with its id.
  QCoro::Task<SpeedTestResult> insert(SpeedTestResult result);
  // Deletes the result with this id. (The stored operation's name, delete, is a C++ keyword.)
  QCoro::Task<> remove(qint64 id);
  // Deletes every result.
  QCoro::Task<> clear();

 private:
  explicit HistoryDb(std::shared_ptr<Database> db) : db(std::move(db)) {}

  std::shared_ptr<Database> db;
};
