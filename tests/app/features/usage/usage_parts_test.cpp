/*
 * Checks three parts of the usage page on their own: the period table, the chart legend and the
 * date range picker. The table's row, count and heading rules are tried first as static calls on
 * plain buckets, then through a real widget that is fed by setInputs and worked by key presses.
 * Its fixture switches reduced motion on for the length of each test. The picker tests share one
 * pair of bounds and follow the focus day from key to key.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/features/usage/date_range_picker.h"
#include "app/features/usage/usage_period_table.h"
#include "app/features/usage/usage_summary.h"
#include "tests/support/byte_units.h"

namespace {

using SortColumn = UsagePeriodTable::SortColumn;

// Wi-Fi comes first in the arguments but after mobile in the bucket. Both upload counts stay zero,
// so a row's total is simply wifiRx + mobileRx.
UsageBucket dayOf(QDate date, std::int64_t wifiRx, std::int64_t mobileRx = 0) {
  return {date, false, mobileRx, 0, wifiRx, 0};
}

std::vector<QDate> startsOf(const std::vector<UsageBucket>& rows) {
  std::vector<QDate> starts;
  for (const UsageBucket& row : rows) starts.push_back(row.start);
  return starts;
}

const QDate d1(2025, 3, 1), d2(2025, 3, 2), d3(2025, 3, 3), d4(2025, 3, 4);

TEST(UsagePeriodTableRows, SortByDateOrTotalBothWaysAndHideEmpty) {
  // The totals 2, 0, 5 and 1 MB all differ, so no expected order rests on a tie, and sorting by
  // the wrong column gives a different list. By total descending that is d3 (5), d1 (2), d4 (1),
  // with d2 left out when empty rows are hidden.
  const std::vector<UsageBucket> buckets{dayOf(d1, 2 * kMB), dayOf(d2, 0), dayOf(d3, 5 * kMB), dayOf(d4, kMB)};
  const struct {
    SortColumn by;
    bool descending;
    bool hideEmpty;
    std::vector<QDate> order;
  } cases[] = {
      {SortColumn::date, true, true, {d4, d3, d1}},      {SortColumn::date, false, true, {d1, d3, d4}},
      {SortColumn::total, true, true, {d3, d1, d4}},     {SortColumn::total, false, true, {d4, d1, d3}},
      {SortColumn::date, true, false, {d4, d3, d2, d1}}, {SortColumn::total, false, false, {d2, d4, d1, d3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startsOf(UsagePeriodTable::_rows(buckets, NetFilter::all, c.by, c.descending, c.hideEmpty)), c.order)
        << "by " << int(c.by) << (c.descending ? " descending" : " ascending") << (c.hideEmpty ? ", hiding" : "");
  }
  // None of these days has mobile bytes, so each counts as empty under this filter although three
  // of them carry Wi-Fi traffic.
  EXPECT_TRUE(UsagePeriodTable::_rows(buckets, NetFilter::mobile, SortColumn::date, true, true).empty())
      << "empty for the filter";
}

TEST(UsagePeriodTableTexts, CountLineAndDateCells) {
  EXPECT_EQ(UsagePeriodTable::_countLine(0, false), "0 days");
  EXPECT_EQ(UsagePeriodTable::_countLine(1, false), "1 day");
  EXPECT_EQ(UsagePeriodTable::_countLine(1, true), "1 month");
  EXPECT_EQ(UsagePeriodTable::_countLine(12, true), "12 months");

  // Today is passed in, so the relative words do not depend on the clock. 3 March is two days back
  // and gets the weekday form.
  const QDate today(2025, 3, 5);
  EXPECT_EQ(UsagePeriodTable::_dateCell(dayOf(today, 0), today), "Today");
  EXPECT_EQ(UsagePeriodTable::_dateCell(dayOf(d4, 0), today), "Yesterday");
  EXPECT_EQ(UsagePeriodTable::_dateCell(dayOf(d3, 0), today), "Mon 3 Mar");
  EXPECT_EQ(UsagePeriodTable::_dateCell({QDate(2025, 3, 1), true}, today), "Mar 2025");

  // The network columns need both all traffic and a true second argument; without either one the
  // columns split by direction.
  EXPECT_EQ(UsagePeriodTable::_headings(NetFilter::all, true), QStringList({"Hotspot", "Wi\u2011Fi & Ethernet"}));
  EXPECT_EQ(UsagePeriodTable::_headings(NetFilter::mobile, true), QStringList({"Down", "Up"}));
  EXPECT_EQ(UsagePeriodTable::_headings(NetFilter::all, false), QStringList({"Down", "Up"}));
}

// Members are built before the constructor body runs, so the table already exists when reduced
// motion goes on, but no test has shown it yet. The destructor turns it off again for the tests
// that follow in the same process.
struct TableTest : ::testing::Test {
  TableTest() { FramePacing::setReducedMotion(true); }
  ~TableTest() override { FramePacing::setReducedMotion(false); }
  UsagePeriodTable table;
  UsagePeriodTable::Inputs inputs{{dayOf(d1, 2 * kMB), dayOf(d2, 0), dayOf(d3, 5 * kMB, kMB)},
                                  NetFilter::all,
                                  true,
                                  QDate(2025, 3, 5),
                                  "1 Mar \u2013 31 Mar"};
};

TEST_F(TableTest, HidesEmptyRowsCountsThemAndSortsByKeyboard) {
  table.resize(600, 400);
  table.setInputs(inputs);
  table.show();
  EXPECT_EQ(table.countLine(), "2 days");
  table.setHideEmpty(false);
  EXPECT_EQ(table.countLine(), "3 days");
  EXPECT_EQ(table.rows().front().start, d3) << "newest first";

  QList<QAbstractButton*> headings = table.findChildren<QAbstractButton*>();
  auto* total =
      *std::find_if(headings.begin(), headings.end(), [](QAbstractButton* b) { return b->text() == "Total"; });
  // The first press on an inactive heading selects its column, largest first. The second, with
  // Return, keeps the column and turns the direction.
  QTest::keyClick(total, Qt::Key_Space);
  EXPECT_EQ(table.sortColumn(), SortColumn::total);
  EXPECT_TRUE(table.isDescending());
  QTest::keyClick(total, Qt::Key_Return);
  EXPECT_FALSE(table.isDescending()) << "the active heading flips the direction";
  // Ascending by total puts d2 with its zero bytes on top; it is listed at all because hiding was
  // switched off above.
  EXPECT_EQ(table.rows().front().start, d2);

  // By now the column, the direction and the hiding all differ from their defaults, so each of the
  // three checks below proves a reset.
  inputs.filter = NetFilter::wifi;
  table.setInputs(inputs);
  EXPECT_EQ(table.sortColumn(), SortColumn::date) << "a new filter starts afresh";
  EXPECT_TRUE(table.isDescending());
  EXPECT_TRUE(table.hidesEmpty());
}

TEST_F(TableTest, WithNoRowsShowsTheCountZeroAndTheMessage) {
  inputs.buckets = {dayOf(d1, 0), dayOf(d2, 0)};
  table.resize(600, 400);
  table.setInputs(inputs);
  table.show();
  EXPECT_EQ(table.countLine(), "0 days");
  EXPECT_TRUE(table.rowWidgets().isEmpty());
}

TEST_F(TableTest, ANarrowCardStacksTheValuesUnderTheDate) {
  table.setInputs(inputs);
  table.resize(640, 400);
  table.show();
  EXPECT_FALSE(table.fit().stacked);
  table.resize(230, 400);
  EXPECT_TRUE(table.fit().stacked);
  EXPECT_DOUBLE_EQ(table.fit().scale, userTextScale()) << "stacked rows keep the user's text size";
}

TEST(LegendList, OneLineOnlyWhenEveryEntryFits) {
  const QFont font;
  const QFontMetricsF metrics(font);
  const QList<LegendList::Entry> entries{{Qt::red, "Wi\u2011Fi & Ethernet", "1.23 GB"},
                                         {Qt::gray, "Daily average", "12 MB"}};
  // Each entry needs its label's widest word, its value and the slack.
  const double needed = std::max(metrics.horizontalAdvance("Ethernet") + metrics.horizontalAdvance("1.23 GB"),
                                 metrics.horizontalAdvance("average") + metrics.horizontalAdvance("12 MB")) +
                        LegendList::kRowSlack;
  // Half a pixel to either side brackets the limit without relying on two floating-point sums
  // being equal.
  EXPECT_TRUE(LegendList::fitsOneLine(entries, font, font, needed + 0.5));
  EXPECT_FALSE(LegendList::fitsOneLine(entries, font, font, needed - 0.5));
}

// A legend laid out once decides again when its values change at the same width: values that grew
// after the first load stack under their labels rather than being cut, and stand beside them again
// once they fit.
TEST(LegendList, DecidesAgainWhenItsEntriesChange) {
  // The legend is a child of this window and both live on the stack, so the window has to be
  // declared first. The legend is then destroyed first and leaves its parent, which would
  // otherwise delete it.
  QWidget window;
  LegendList legend(&window);
  legend.resize(260, 120);
  window.show();
  const QList<LegendList::Entry> small{{Qt::red, "Download", "1 MB"}, {Qt::gray, "Daily average", "2 KB"}};
  const QList<LegendList::Entry> grown{{Qt::red, "Download", "1 MB"},
                                       {Qt::gray, "Daily average", "123,456,789,012,345,678.9 GB"}};
  legend.setEntries(small);
  // Events are drained only for the first layout. The later checks come straight after setEntries,
  // so the new decision may not wait for an event.
  drainEvents();
  ASSERT_TRUE(legend.isOneLine());
  legend.setEntries(grown);
  EXPECT_FALSE(legend.isOneLine());
  legend.setEntries(small);
  EXPECT_TRUE(legend.isOneLine());
  EXPECT_EQ(legend.width(), 260) << "decided without a resize";
}

struct PickerTest : ::testing::Test {
  const QDate first{2020, 1, 1};
  const QDate last{2025, 3, 15};
};

TEST_F(PickerTest, NoDayAfterTheLastNorBeforeTheFirst) {
  DateRangePicker picker(first, last, std::nullopt);
  EXPECT_EQ(picker.focusDay(), last);
  // The focus is pulled back to the last day, whereas pick below ignores a day out of bounds and
  // leaves no pending start.
  picker.setFocusDay(QDate(2025, 4, 2));
  EXPECT_EQ(picker.focusDay(), last);
  picker.pick(QDate(2025, 3, 20));
  EXPECT_EQ(picker.pendingStart(), std::nullopt) << "a day after the last cannot be picked";
  picker.pick(QDate(2019, 12, 31));
  EXPECT_EQ(picker.pendingStart(), std::nullopt);

  picker.showMonth(QDate(2018, 6, 1));
  EXPECT_EQ(picker.shownMonth(), first);
  QList<QAbstractButton*> arrows = picker.findChildren<QAbstractButton*>();
  ASSERT_EQ(arrows.size(), 2);
  EXPECT_FALSE(arrows[0]->isEnabled()) << "no month before the first";
  EXPECT_TRUE(arrows[1]->isEnabled());
  picker.showMonth(QDate(2030, 1, 1));
  EXPECT_EQ(picker.shownMonth(), QDate(2025, 3, 1));
  EXPECT_FALSE(arrows[1]->isEnabled()) << "no month after the last";
}

TEST_F(PickerTest, ARangeChosenByKeyboardAlone) {
  DateRangePicker picker(first, last, std::nullopt);
  // The focus begins on 15 March. PageUp goes back a month, Home to its first day and Down a week;
  // the first Space sets only the pending start.
  QTest::keyClick(&picker, Qt::Key_PageUp);  // 15 Feb
  QTest::keyClick(&picker, Qt::Key_Home);    // 1 Feb
  QTest::keyClick(&picker, Qt::Key_Down);    // 8 Feb
  QTest::keyClick(&picker, Qt::Key_Space);
  EXPECT_EQ(picker.pendingStart(), QDate(2025, 2, 8));
  QTest::keyClick(&picker, Qt::Key_End);    // 28 Feb
  QTest::keyClick(&picker, Qt::Key_Right);  // 1 Mar
  QTest::keyClick(&picker, Qt::Key_Space);
  EXPECT_EQ(picker.range(), (DateRange{QDate(2025, 2, 8), QDate(2025, 3, 1)}));
  EXPECT_EQ(picker.shownMonth(), QDate(2025, 3, 1));

  // Picked backwards, and completed by Enter.
  QTest::keyClick(&picker, Qt::Key_Space);  // 1 Mar
  // Space on 1 March has begun a new range over the finished one. Up takes off seven days and Left
  // one more, so the second end lies before the first, and range() must still return them in
  // order.
  QTest::keyClick(&picker, Qt::Key_Up);     // 22 Feb
  QTest::keyClick(&picker, Qt::Key_Left);   // 21 Feb
  QTest::keyClick(&picker, Qt::Key_Enter);
  EXPECT_EQ(picker.range(), (DateRange{QDate(2025, 2, 21), QDate(2025, 3, 1)}));
}

TEST_F(PickerTest, StartsOnTheCurrentCustomRange) {
  DateRangePicker picker(first, last, DateRange{QDate(2024, 7, 1), QDate(2024, 7, 9)});
  EXPECT_EQ(picker.range(), (DateRange{QDate(2024, 7, 1), QDate(2024, 7, 9)}));
  EXPECT_EQ(picker.shownMonth(), QDate(2024, 7, 1));
}

}  // namespace
