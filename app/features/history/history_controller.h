#pragma once

#include <memory>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>

#include "app/data/history_db.h"
#include "app/data/speed_test_result.h"

// The results history in memory, newest first, kept in step with the results database. Listeners
// hear `changed` after every change of the list or of `loaded`. Main thread only.
class HistoryController : public QObject {
  Q_OBJECT

 public:
  // Starts loading the stored results at once, without waiting for them.
  explicit HistoryController(std::shared_ptr<HistoryDb> db, QObject* parent = nullptr);

  const QList<SpeedTestResult>& results() const { return resultList; }
  bool loaded() const { return hasLoaded; }

  // Reads every stored result. A failed load leaves the list empty and `loaded` false.
  QCoro::Task<> load();
  // Reads the stored results again, to take in results that another program (tavelin-cli) saved. A
  // change made through this controller while it reads wins, and the read is dropped. Listeners hear
  // of it only when the list differs; a failure leaves the list as it was.
  QCoro::Task<> reload();
  // Stores the result, then puts it first; returns it with its id.
  QCoro::Task<SpeedTestResult> add(SpeedTestResult result);
  // Takes the result out of the list at once, then deletes it from the database. A result without an
  // id is ignored.
  QCoro::Task<> remove(SpeedTestResult result);
  // Undoes a removal: stores the result again under its old id and puts it back at its place by time.
  QCoro::Task<> restore(SpeedTestResult result);
  // Empties the list at once, then the database.
  QCoro::Task<> clear();

  // Means over every stored result; 0 without results.
  double avgPing() const;
  double avgDownload() const;
  double avgUpload() const;

 signals:
  void changed();

 private:
  QCoro::Task<> _loadQuietly();
  double _avg(double SpeedTestResult::*field) const;

  std::shared_ptr<HistoryDb> db;
  QList<SpeedTestResult> resultList;
  bool hasLoaded = false;
  int changes = 0;  // counts the list's changes made here, so that a reload never undoes one
};
