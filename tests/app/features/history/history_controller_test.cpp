/*
 * Runs a history controller over a real database file and checks that its list, its changed signal
 * and the file agree. Changes return tasks: awaitTask takes one to its end, while a task not yet
 * awaited shows what the list does before the file catches up. To see what was stored, a test
 * opens a second controller on the same path and compares the two lists.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/features/history/history_controller.h"
#include "tests/app/data/sqlite_file.h"
#include "tests/support/await_task.h"

namespace {

// The id stays unset here; the stored copy that add returns carries it. The time decides the place
// in the list.
SpeedTestResult result(qint64 ms, double download, double upload = 20, double ping = 15) {
  SpeedTestResult r;
  r.time = QDateTime::fromMSecsSinceEpoch(ms);
  r.download = download;
  r.upload = upload;
  r.ping = ping;
  r.jitter = 2;
  r.net = "ethernet";
  r.server = "Paris";
  r.ip = "198.51.100.9";
  r.dataUsed = 1'000'000;
  return r;
}

QList<qint64> idsOf(const QList<SpeedTestResult>& results) {
  QList<qint64> ids;
  for (const auto& r : results) ids.append(r.id.value_or(-1));
  return ids;
}

class HistoryControllerTest : public testing::Test {
 protected:
  // Each call opens the file again, so a second controller shows what was written, not what the
  // first holds in memory. The wait is needed because the constructor may return before its read
  // is done.
  std::unique_ptr<HistoryController> controller() {
    auto made = std::make_unique<HistoryController>(awaitTask(HistoryDb::open(path)));
    EXPECT_TRUE(runUntil([&] { return made->loaded(); }));
    return made;
  }

  QTemporaryDir dir;
  // The initialiser uses dir, so dir must be declared first.
  QString path = dir.filePath("speed_tests.db");
};

TEST_F(HistoryControllerTest, FirstStartLoadsAnEmptyHistory) {
  auto db = awaitTask(HistoryDb::open(path));
  HistoryController history(db);
  QSignalSpy changed(&history, &HistoryController::changed);
  // A read that is done before the constructor awaits it completes inside the constructor.
  const bool loadedAtOnce = history.loaded();
  EXPECT_TRUE(runUntil([&] { return history.loaded(); }));
  EXPECT_TRUE(history.results().isEmpty());
  // The spy is connected after the constructor, so a signal sent inside it goes uncounted: 0 if
  // the load finished there, otherwise 1.
  EXPECT_EQ(changed.count(), loadedAtOnce ? 0 : 1);
}

TEST_F(HistoryControllerTest, AddRemoveRestoreAndClearKeepListAndFileInStep) {
  auto history = controller();
  QSignalSpy changed(history.get(), &HistoryController::changed);
  const auto first = awaitTask(history->add(result(1000, 10)));
  const auto second = awaitTask(history->add(result(2000, 20)));
  const auto third = awaitTask(history->add(result(3000, 60)));
  EXPECT_EQ(idsOf(history->results()), (QList<qint64>{*third.id, *second.id, *first.id}));
  EXPECT_EQ(changed.count(), 3);

  // Kept without awaiting, so that the restore is issued before the removal has been waited for;
  // both are then awaited in the order they were issued.
  auto removal = history->remove(second);
  EXPECT_EQ(idsOf(history->results()), (QList<qint64>{*third.id, *first.id})) << "the list changes before the file";
  auto undo = history->restore(second);  // issued at once, as an undo button may be pressed
  awaitTask(std::move(removal));
  awaitTask(std::move(undo));
  EXPECT_EQ(history->results(), (QList<SpeedTestResult>{third, second, first})) << "back under its id, at its place";
  EXPECT_EQ(controller()->results(), history->results()) << "and so in the file";

  awaitTask(history->remove(result(4000, 1)));  // never stored: no id, nothing happens
  EXPECT_EQ(history->results().size(), 3);

  auto clearing = history->clear();
  EXPECT_TRUE(history->results().isEmpty());
  awaitTask(std::move(clearing));
  EXPECT_TRUE(controller()->results().isEmpty());
}

TEST_F(HistoryControllerTest, AveragesCoverEveryStoredResult) {
  auto history = controller();
  EXPECT_EQ(history->avgDownload(), 0);
  EXPECT_EQ(history->avgPing(), 0);
  awaitTask(history->add(result(1000, 10, 5, 10)));
  awaitTask(history->add(result(2000, 20, 10, 20)));
  awaitTask(history->add(result(3000, 60, 30, 36)));
  // (10 + 20 + 60) ÷ 3 = 30, (5 + 10 + 30) ÷ 3 = 15 and (10 + 20 + 36) ÷ 3 = 22. Before the first
  // result the averages are 0, not the outcome of a division by zero.
  EXPECT_DOUBLE_EQ(history->avgDownload(), 30);
  EXPECT_DOUBLE_EQ(history->avgUpload(), 15);
  EXPECT_DOUBLE_EQ(history->avgPing(), 22);
}

TEST_F(HistoryControllerTest, DatabaseFailuresLeaveTheListAsItWasAndReachTheCaller) {
  auto db = awaitTask(HistoryDb::open(path));
  // The table goes after the open and before the controller's first read, so opening succeeds
  // while loading and adding fail.
  SqliteFile(path).exec("DROP TABLE tests");
  HistoryController history(db);
  // A failed load leaves loaded() false, so there is no state to wait for and the event loop just
  // runs for a while.
  drainEvents(200);
  EXPECT_FALSE(history.loaded()) << "a failed load is not a loaded empty history";
  EXPECT_TRUE(history.results().isEmpty());
  EXPECT_THROW(awaitTask(history.add(result(1000, 10))), DatabaseError);
  EXPECT_TRUE(history.results().isEmpty()) << "only stored results enter the list";
}

}  // namespace

TEST_F(HistoryControllerTest, AReloadTakesInResultsSavedElsewhereButNeverUndoesAChangeMadeMeanwhile) {
  auto history = controller();
  const auto kept = awaitTask(history->add(result(1000, 10)));
  const auto dropped = awaitTask(history->add(result(2000, 20)));
  // Another program (the command line) saves a result through its own connection.
  auto elsewhere = std::make_unique<HistoryController>(awaitTask(HistoryDb::open(path)));
  const auto saved = awaitTask(elsewhere->add(result(3000, 30)));

  QSignalSpy changed(history.get(), &HistoryController::changed);
  awaitTask(history->reload());
  EXPECT_EQ(idsOf(history->results()), (QList<qint64>{*saved.id, *dropped.id, *kept.id}));
  EXPECT_EQ(changed.count(), 1);
  awaitTask(history->reload());
  EXPECT_EQ(changed.count(), 1) << "an unchanged file changes nothing";

  // The read is issued before the removal's delete, so it still holds the removed result.
  auto reading = history->reload();
  auto removal = history->remove(dropped);
  awaitTask(std::move(reading));
  awaitTask(std::move(removal));
  // The older read must not bring the dropped result back, while the one saved elsewhere stays.
  EXPECT_EQ(idsOf(history->results()), (QList<qint64>{*saved.id, *kept.id}));
}
