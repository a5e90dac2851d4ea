/*
 * Tests the application log as a bounded list of lines in memory that is also written to
 * app_log.txt once `init` has been given a folder. The first tests use the buffer alone; the later
 * ones call `init` and run the event loop, because writing happens after the logging call. They
 * cover what is taken over from an earlier file, when the file is written, and how the log carries
 * on when the folder or file cannot be used.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/core/app_log.h"
#include "tests/support/await_task.h"

namespace {

// Matches a stamp such as 03-14 09:26:53.589, which is 18 characters long.
const QString stamp = QStringLiteral(R"(\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d)");

// A missing or unreadable file gives an empty string, so the caller's comparison fails instead of
// this helper.
QString readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A failed ASSERT leaves only this helper; the calling test goes on. The file is closed, and so
// flushed, on return.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray numberedLines(int count) {
  QByteArray text;
  for (int k = 1; k <= count; ++k) text += "old " + QByteArray::number(k) + "\n";
  return text;
}

// `log` is declared after `dir` and so destroyed before it, while the folder still exists. It has
// no file until a test calls `init`.
struct AppLogTest : ::testing::Test {
  QTemporaryDir dir;
  AppLog log;
  QString path() const { return QDir(dir.path()).filePath("app_log.txt"); }
};

}  // namespace

TEST_F(AppLogTest, LinesCarryTimestampLevelAndOnePieceOfText) {
  struct Row {
    std::function<void()> log;
    QStringList expected;  // patterns after the time stamp
  };
  // Each piece between line breaks becomes a line with its own stamp and level, so the final break
  // in "first\nsecond\n" leaves a bare "W ". The expectations are regular expressions, hence the
  // escaped parentheses.
  const std::vector<Row> rows{
      {[&] { log.i("App start (release)"); }, {"I App start \\(release\\)"}},
      {[&] { log.w("first\nsecond\n"); }, {"W first", "W second", "W "}},
      {[&] { log.i(""); }, {"I "}},
      {[&] { log.e("Speed test failed", "timeout"); }, {"E Speed test failed: timeout"}},
  };
  for (const Row& row : rows) {
    // The log is shared by the rows, so each row looks only at the lines after this count.
    const auto before = log.lines().size();
    row.log();
    const QStringList added = log.lines().mid(before);
    ASSERT_EQ(added.size(), row.expected.size());
    for (qsizetype k = 0; k < added.size(); ++k)
      EXPECT_TRUE(QRegularExpression("^" + stamp + " " + row.expected[k] + "$").match(added[k]).hasMatch())
          << added[k].toStdString();
  }
  EXPECT_TRUE(log.lines().first().startsWith(QDateTime::currentDateTime().toString("MM-dd ")));
}

TEST_F(AppLogTest, LongLinesAreCutAt500CodeUnits) {
  // Only the length of this sample matters: 21 characters. So 479 letters fill a line to exactly
  // 500, and 480 are one too many.
  const int prefix = QStringLiteral("03-14 09:26:53.589 I ").size();
  log.i(QString(500 - prefix, 'a'));
  log.i(QString(501 - prefix, 'b'));
  log.i(QString(2000, 'c'));
  const QStringList lines = log.lines();
  EXPECT_EQ(lines[0].size(), 500);
  // 500 code units are kept and the ellipsis is added on top, which makes 501.
  EXPECT_EQ(lines[1].size(), 501);
  EXPECT_EQ(lines[1].count('b'), 500 - prefix);
  EXPECT_EQ(lines[1].back(), QChar(0x2026));
  EXPECT_EQ(lines[2].size(), 501);
}

TEST_F(AppLogTest, TheBufferKeepsTheNewest600Lines) {
  for (int k = 0; k <= 600; ++k) log.i(QString("line %1").arg(k));
  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), 600);
  EXPECT_TRUE(lines.first().endsWith(" I line 1"));
  EXPECT_TRUE(lines.last().endsWith(" I line 600"));
}

TEST_F(AppLogTest, AStackTraceAddsItsFirstTwelveLinesWithoutBlankOnes) {
  QStringList stack;
  // Fourteen lines, of which the 4th is empty and the 7th only spaces.
  for (int k = 1; k <= 14; ++k) stack << (k == 4 ? "" : k == 7 ? "   " : QString("#%1 frame").arg(k));
  log.e("Uncaught error", "boom", stack.join('\n'));
  const QStringList lines = log.lines();
  // Twelve lines are taken first and the two blank ones dropped afterwards: 10 frames plus the
  // message make 11. Dropping blanks first would have let #13 and #14 in.
  ASSERT_EQ(lines.size(), 11);
  EXPECT_TRUE(lines[0].endsWith(" E Uncaught error: boom"));
  EXPECT_EQ(lines[1], "    #1 frame");
  EXPECT_EQ(lines[3], "    #3 frame");
  EXPECT_EQ(lines[4], "    #5 frame");
  EXPECT_EQ(lines[10], "    #12 frame");
}

TEST_F(AppLogTest, ACopyOfTheLinesDoesNotChangeLater) {
  log.i("one");
  const QStringList copy = log.lines();
  // QStringList shares its data between copies until one of them changes, so this message must not
  // show through in `copy`.
  log.i("two");
  EXPECT_EQ(copy.size(), 1);
  EXPECT_EQ(log.lines().size(), 2);
}

TEST_F(AppLogTest, InitTakesOverThePreviousSessionsTail) {
  struct Row {
    std::optional<int> previousLines;  // none: no file
    // Old lines taken over, not counting the marker after them.
    int expectedTaken;
    // The number in the oldest line kept: the last 300 of 1000 begin at 701.
    int expectedFirst;
  };
  for (const Row& row : std::vector<Row>{{1000, 300, 701}, {300, 300, 1}, {12, 12, 1}, {std::nullopt, 0, 0}}) {
    // A folder and log of its own for each row, so no row finds the file of the one before.
    QTemporaryDir folder;
    if (row.previousLines) writeFile(QDir(folder.path()).filePath("app_log.txt"), numberedLines(*row.previousLines));
    AppLog fresh;
    awaitTask(fresh.init(folder.path()));
    const QStringList lines = fresh.lines();
    ASSERT_TRUE(fresh.file());
    // With nothing to take over, the marker is left out as well.
    if (!row.previousLines) {
      EXPECT_TRUE(lines.isEmpty());
      continue;
    }
    ASSERT_EQ(lines.size(), row.expectedTaken + 1);
    EXPECT_EQ(lines.first(), QString("old %1").arg(row.expectedFirst));
    EXPECT_EQ(lines[row.expectedTaken - 1], QString("old %1").arg(*row.previousLines));
    EXPECT_EQ(lines.last(), AppLog::previousSessionMarker);
  }
}

TEST_F(AppLogTest, PreviousLinesAreCappedAndAnyLineBreakSplitsThem) {
  // "\r\n" is one break and a lone "\r" another; the last line has no break at all. It has 605
  // characters and is cut to 500 plus the ellipsis. The fourth line counted below is the marker.
  writeFile(path(), "dos\r\nmac\rlast " + QByteArray(600, 'x'));
  awaitTask(log.init(dir.path()));
  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "dos");
  EXPECT_EQ(lines[1], "mac");
  EXPECT_EQ(lines[2].size(), 501);
}

TEST_F(AppLogTest, FlushWritesTheWholeBufferTwoSecondsAfterTheLastMessage) {
  awaitTask(log.init(dir.path()));
  log.i("first");
  // If the wait ran from the first message, the file would appear about 500 ms after the second
  // one. The lower bound below therefore shows that each message restarts the wait.
  drainEvents(1500);
  QElapsedTimer sinceSecond;
  sinceSecond.start();
  log.i("second");
  ASSERT_TRUE(runUntil([&] { return QFile::exists(path()); }, 5000));
  // Measured rather than assumed, so a busy machine that runs the loop late cannot fail the test; a
  // coarse timer may fire up to 5 % early.
  EXPECT_GE(sinceSecond.elapsed(), 1900) << "written before two seconds had passed since the last message";
  EXPECT_EQ(readFile(path()), log.lines().join('\n') + '\n');
}

TEST_F(AppLogTest, AnErrorIsWrittenAtOnce) {
  awaitTask(log.init(dir.path()));
  log.i("before");
  log.e("Share failed", "no picker");
  ASSERT_TRUE(runUntil([&] { return QFile::exists(path()); }, 1500));  // well before the two-second flush
  EXPECT_TRUE(readFile(path()).contains("E Share failed: no picker\n"));
}

TEST_F(AppLogTest, WithoutAUsableFolderTheLogKeepsWorkingInMemory) {
  // An ordinary file stands where the parent folder would have to be, so the log folder cannot be
  // created.
  const QString blocker = QDir(dir.path()).filePath("not-a-folder");
  writeFile(blocker, "x");
  awaitTask(log.init(QDir(blocker).filePath("databases")));
  EXPECT_FALSE(log.file());
  log.i("kept");
  log.e("failed", "error");
  drainEvents(100);
  // Just the two messages: the failed `init` leaves no line of its own in the buffer.
  EXPECT_EQ(log.lines().size(), 2);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"not-a-folder"});
}

TEST_F(AppLogTest, UnreadablePreviousLogMeansMemoryOnly) {
  // The bytes FF and FE never occur in valid UTF-8. One bad line rejects the whole file, so even
  // the valid first line is not taken over.
  writeFile(path(), "valid line\n\xff\xfe broken\n");
  awaitTask(log.init(dir.path()));
  EXPECT_FALSE(log.file());
  EXPECT_TRUE(log.lines().isEmpty());
  log.e("failed", "error");
  drainEvents(100);
  // The error logged above would normally be written at once; here it must not overwrite the file
  // that could not be read.
  EXPECT_TRUE(readFile(path()).startsWith("valid line"));
}

TEST_F(AppLogTest, AFailedWriteIsDroppedAndTheNextFlushTriesAgain) {
  awaitTask(log.init(dir.path()));
  ASSERT_TRUE(QDir(dir.path()).mkdir("app_log.txt"));  // the file's place is taken: writes fail
  log.e("first", "error");
  drainEvents(100);
  ASSERT_TRUE(QDir(dir.path()).rmdir("app_log.txt"));
  // A failed write does not switch the log to memory only; it keeps its file for the next attempt.
  EXPECT_TRUE(log.file());
  log.e("second", "error");
  ASSERT_TRUE(runUntil([&] { return QFile::exists(path()); }, 1500));  // well before the two-second flush
  const QString written = readFile(path());
  // The first message was still in the buffer, and a write puts out the whole buffer, so nothing
  // is lost.
  EXPECT_TRUE(written.contains("E first: error\n"));
  EXPECT_TRUE(written.contains("E second: error\n"));
}

TEST_F(AppLogTest, InitMakesAMissingFolder) {
  const QString folder = QDir(dir.path()).filePath("app/databases");
  awaitTask(log.init(folder));
  log.e("failed", "error");
  // 500 ms is shorter than the two-second wait, so this is the immediate write of an error.
  EXPECT_TRUE(runUntil([&] { return QFile::exists(QDir(folder).filePath("app_log.txt")); }, 500));
}
