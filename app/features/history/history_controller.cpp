/*
 * Keeps a list of results in memory beside the database and signals each change of it. Loading
 * starts in the constructor. Adding and restoring wait for the database, because the list needs
 * the stored copy; removing and clearing change the list first and then wait. Each of these four
 * raises a counter that lets a running reload notice that its data is out of date.
 */
#include "app/features/history/history_controller.h"

#include <algorithm>

#include <QPointer>
#include <QtDebug>

HistoryController::HistoryController(std::shared_ptr<HistoryDb> db, QObject* parent)
    : QObject(parent), db(std::move(db)) {
  _loadQuietly();
}

QCoro::Task<> HistoryController::load() {
  QPointer<HistoryController> self(this);
  auto stored = co_await db->all();
  // The controller can be destroyed while the read is pending, so no member may be touched before
  // this check.
  if (!self) co_return;
  resultList = std::move(stored);
  hasLoaded = true;
  emit changed();
}

QCoro::Task<> HistoryController::_loadQuietly() {
  // The constructor does not await this task, so a failure has to be caught and logged here.
  try {
    co_await load();
  } catch (const std::exception& error) {
    qWarning().noquote() << "Loading the results history failed:" << error.what();
  }
}

QCoro::Task<> HistoryController::reload() {
  QPointer<HistoryController> self(this);
  const int before = changes;
  QList<SpeedTestResult> stored;
  try {
    stored = co_await db->all();
  } catch (const std::exception& error) {
    qWarning().noquote() << "Reloading the results history failed:" << error.what();
    co_return;
  }
  // `self` is tested first, since the other conditions read members. An equal list still counts as
  // news until the first load has succeeded.
  if (!self || changes != before || (hasLoaded && stored == resultList)) co_return;
  resultList = std::move(stored);
  hasLoaded = true;
  emit changed();
}

QCoro::Task<SpeedTestResult> HistoryController::add(SpeedTestResult result) {
  const SpeedTestResult stored = co_await db->insert(std::move(result));
  resultList.prepend(stored);
  ++changes;
  emit changed();
  co_return stored;
}

QCoro::Task<> HistoryController::remove(SpeedTestResult result) {
  if (!result.id) co_return;
  const qint64 id = *result.id;
  resultList.removeIf([id](const SpeedTestResult& r) { return r.id == id; });
  ++changes;
  emit changed();
  co_await db->remove(id);
}

QCoro::Task<> HistoryController::restore(SpeedTestResult result) {
  const SpeedTestResult stored = co_await db->insert(std::move(result));
  resultList.append(stored);
  // Sorts newest first; being stable, it leaves a restored result behind others of the same time.
  std::stable_sort(resultList.begin(), resultList.end(),
                   [](const SpeedTestResult& a, const SpeedTestResult& b) { return a.time > b.time; });
  ++changes;
  emit changed();
}

QCoro::Task<> HistoryController::clear() {
  resultList.clear();
  ++changes;
  emit changed();
  co_await db->clear();
}

double HistoryController::avgPing() const { return _avg(&SpeedTestResult::ping); }
double HistoryController::avgDownload() const { return _avg(&SpeedTestResult::download); }
double HistoryController::avgUpload() const { return _avg(&SpeedTestResult::upload); }

double HistoryController::_avg(double SpeedTestResult::*field) const {
  if (resultList.isEmpty()) return 0;
  double sum = 0;
  for (const auto& result : resultList) sum += result.*field;
  return sum / resultList.size();
}
