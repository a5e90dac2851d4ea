/*
 * Drives the usage screen over a fake host whose usage answers are handed out by the test, so the
 * time between a request and its answer can be inspected. The fixture stores the result object of
 * each getUsage call; open builds and shows the screen, and a load finishes when answerNewest or
 * the test itself answers the stored call. A test therefore changes the query first, builds
 * records for the new range and answers last. The layout and detail-line rules are tried apart, as
 * static calls without a screen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/csv_file.h"
#include "app/core/error_hooks.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/elements/icon_button.h"
#include "app/features/share/share_dialog.h"
#include "app/features/usage/usage_chart_card.h"
#include "app/features/usage/usage_controls.h"
#include "app/features/usage/usage_screen.h"
#include "tests/app/core/fake_host.h"

using engine::List;
using engine::Map;
using engine::Value;

namespace {

TEST(UsageScreenLayout, SideColumnBesideTheContentOnlyWhenBothFit) {
  // The window's width decides on compact: 600 gives one column and 599 compact, although the
  // compact case has the wider content, 559 against 552. Two columns need content of at least 560
  // times the text scale as well as room beside the side column.
  const struct {
    QSize window;
    int content;
    double textScale;
    UsageLayout layout;
  } cases[] = {
      {{1120, 760}, 1000, 1, UsageLayout::twoColumns},
      {{800, 700}, 752, 1, UsageLayout::twoColumns},   // 752 − 340 − 24 = 388 ≥ 360
      {{800, 700}, 700, 1, UsageLayout::oneColumn},    // 700 − 340 − 24 = 336 < 360
      {{1120, 760}, 1000, 2, UsageLayout::oneColumn},  // 1000 < 560 × 2
      {{1400, 900}, 1300, 2, UsageLayout::twoColumns},
      {{600, 760}, 552, 1, UsageLayout::oneColumn},
      {{599, 760}, 559, 1, UsageLayout::compact},
      {{420, 760}, 380, 1, UsageLayout::compact},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UsageScreen::layoutFor(c.window, c.content, c.textScale), c.layout)
        << c.window.width() << "x" << c.window.height() << ", content " << c.content << ", scale " << c.textScale;
  }
  // The three widths meet the floor of 340, a value in between and the cap of 400.
  EXPECT_EQ(UsageScreen::sideColumnWidth(1000), 340);
  EXPECT_EQ(UsageScreen::sideColumnWidth(1200), 384);
  EXPECT_EQ(UsageScreen::sideColumnWidth(1500), 400);
}

// The Wi-Fi upload is a whole tenth of the download, so 1000 comes with 100, and the mobile upload
// is zero. The cells expected by the export test rest on this.
Value day(QDate date, std::int64_t wifiRx, std::int64_t mobileRx = 0) {
  return Map{{"day", dayKey(date).toStdString()},
             {"wifiRx", wifiRx},
             {"wifiTx", wifiRx / 10},
             {"mobileRx", mobileRx},
             {"mobileTx", std::int64_t{0}}};
}

// The screen over a fake host that holds every "getUsage" call until the test answers it.
struct UsageScreenTest : ::testing::Test {
  FakeHost host;
  // Results stay here in call order and are not removed, so an index means the same call for the
  // whole test. The counter below tells how many from the front answerNewest has dealt with.
  std::vector<engine::MethodResult> pending;
  std::size_t answered = 0;
  // Owns the screen as its Qt parent. It is declared after the host and the pending results, so it
  // is destroyed before them, while the screen's host still exists.
  std::unique_ptr<QWidget> window;
  UsageScreen* screen = nullptr;

  UsageScreenTest() {
    FramePacing::setReducedMotion(true);
    host.answers["getUsage"] = [this](const Value&, const engine::MethodResult& result) { pending.push_back(result); };
  }
  ~UsageScreenTest() override { FramePacing::setReducedMotion(false); }

  void open(bool hasMobile = false) {
    host.reply("hasMobileData", hasMobile);
    window = std::make_unique<QWidget>();
    window->resize(1120, 760);
    screen = new UsageScreen(window.get());
    screen->resize(window->size());
    window->show();
    drainEvents(100);  // showing the window activates the App, which refreshes the page quietly
  }

  // Waits for a usage call after the last one answered, then answers every open call with `days`, also
  // those made meanwhile (a refresh when the App became active).
  void answerNewest(const List& days) {
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(runUntil([&] { return pending.size() > answered; }));
    // Draining events can bring further calls, so the outer loop repeats until none is left open.
    while (answered < pending.size()) {
      while (answered < pending.size()) pending[answered++].success(Value(days));
      drainEvents();
    }
  }

  // Waits until `count` usage calls have been made.
  void awaitCalls(std::size_t count) {
    ASSERT_TRUE(runUntil([&] { return pending.size() >= count; }));
  }

  // Makes one record for each day of the range the screen's query has at this moment, so despite
  // its name it fills a whole month when a month is shown. Call it after changing the query.
  List week(std::int64_t wifiRx = 1 << 20, std::int64_t mobileRx = 0) const {
    List days;
    const DateRange range = screen->query().range();
    for (QDate d = range.start; d <= range.end; d = d.addDays(1)) days.push_back(day(d, wifiRx, mobileRx));
    return days;
  }
};

TEST_F(UsageScreenTest, TheFirstVisitWaitsAndLaterLoadsKeepTheOldBars) {
  open();
  EXPECT_TRUE(screen->isLoading());
  EXPECT_TRUE(screen->buckets().empty()) << "the spinner shows until the host answers";
  answerNewest(week());
  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(screen->buckets().size(), 7u);

  screen->_setQuery(screen->query().step(-1));
  // This second load is left unanswered, so the checks see the screen in the middle of it.
  EXPECT_TRUE(screen->isLoading());
  EXPECT_EQ(screen->buckets().size(), 7u) << "the old chart stays until the new data is there";
}

TEST_F(UsageScreenTest, ShareOpensTheUsageCardOnceThereAreBuckets) {
  open();
  EXPECT_FALSE(screen->shareButton()->isEnabled()) << "nothing to share while the first load runs";
  answerNewest(week());
  ASSERT_TRUE(screen->shareButton()->isEnabled());
  screen->shareButton()->click();
  ShareImageDialog* dialog = ShareImageDialog::current(screen);
  ASSERT_NE(dialog, nullptr);
  delete dialog;
}

TEST_F(UsageScreenTest, ASlowAnswerAfterANewerLoadChangesNothing) {
  open();
  // Opening may have made more than one call, so the two loads are found relative to this count:
  // before is the week's call and before + 1 the month's.
  const std::size_t before = pending.size();
  screen->_setQuery(screen->query().step(-1));
  awaitCalls(before + 1);
  // Built while the query is still on the past week. Its 99 MB a day against the month's 5 MB
  // tells which answer the bars came from.
  const List slow = week(99 << 20);
  screen->_setQuery(screen->query().withPeriod(UsagePeriod::month));
  awaitCalls(before + 2);
  const DateRange range = screen->query().range();
  List month;
  for (QDate d = range.start; d <= range.end; d = d.addDays(1)) month.push_back(day(d, 5 << 20));
  // The newer call is answered first; the older answer arrives below, when the screen has moved on
  // and must drop it.
  pending[before + 1].success(Value(month));
  drainEvents();
  const std::size_t monthDays = std::size_t(range.start.daysTo(range.end) + 1);
  EXPECT_EQ(screen->buckets().size(), monthDays);

  pending[before].success(Value(slow));
  drainEvents();
  EXPECT_EQ(screen->buckets().size(), monthDays);
  for (const UsageBucket& bucket : screen->buckets()) EXPECT_EQ(bucket.wifiRx, 5 << 20);
  EXPECT_FALSE(screen->isLoading());
}

TEST_F(UsageScreenTest, QuietRefreshesKeepTheSelectionAndOtherLoadsClearIt) {
  open();
  answerNewest(week());
  screen->_select(2);
  EXPECT_EQ(screen->selected(), std::optional<int>(2));
  screen->_select(2);
  EXPECT_EQ(screen->selected(), std::nullopt) << "tapping the selected bar again clears it";

  screen->_select(3);
  ErrorHooks::spawn(screen->_load(true));
  // The days are the same and the bytes doubled, so the selection has to survive a change of
  // values.
  answerNewest(week(2 << 20));
  EXPECT_EQ(screen->selected(), std::optional<int>(3)) << "a quiet load with the same bars keeps it";

  ErrorHooks::spawn(screen->_load());
  answerNewest(week());
  EXPECT_EQ(screen->selected(), std::nullopt) << "a load that is not quiet clears it";

  screen->_select(1);
  screen->_setQuery(screen->query().withPeriod(UsagePeriod::year));
  answerNewest({});
  EXPECT_EQ(screen->selected(), std::nullopt) << "a new period clears it";
}

// The minute refresh may roll the period on by a day; the selection stays on its day while that day is
// shown and goes once it is not, rather than landing on whatever bar took its place.
TEST_F(UsageScreenTest, TheSelectionStaysOnItsDayAcrossARoll) {
  open();
  answerNewest(week());
  const QDate firstDay = screen->buckets().front().start;
  screen->_select(3);
  const QDate chosen = screen->buckets()[3].start;
  const QDateTime noon(screen->query().today(), QTime(12, 0));

  screen->_refresh(noon.addDays(1));
  answerNewest(week());
  ASSERT_EQ(screen->buckets().front().start, firstDay.addDays(1)) << "the week moved on a day";
  // The bars run from today − 6 to today, so bar 3 was today − 3. A day later the first bar is
  // today − 5 and the same date sits at index 2.
  ASSERT_EQ(screen->selected(), std::optional<int>(2));
  EXPECT_EQ(screen->buckets()[2].start, chosen);

  // The five days count from the first noon, so the week now starts at today − 1, two days past
  // the chosen one.
  screen->_refresh(noon.addDays(5));
  answerNewest(week());
  ASSERT_GT(screen->buckets().front().start, chosen);
  EXPECT_EQ(screen->selected(), std::nullopt) << "its day is no longer shown";

  // A month view rolled into the next month keeps no day of the old one.
  screen->_setQuery(UsageQuery(QDate(2025, 3, 31), UsagePeriod::month, QDate(2025, 3, 31)));
  answerNewest(week());
  // This is the last of 31 bars, 31 March. After the roll April has a single bar, so the old index
  // would point past the end.
  screen->_select(int(screen->buckets().size()) - 1);
  ASSERT_TRUE(screen->selected());
  screen->_refresh(QDateTime(QDate(2025, 4, 1), QTime(0, 1)));
  answerNewest(week());
  EXPECT_EQ(screen->query().range().start, QDate(2025, 4, 1));
  EXPECT_EQ(screen->selected(), std::nullopt);
}

TEST_F(UsageScreenTest, FilterChipsOnlyWithHotspotDataAndAHiddenFilterIsNotApplied) {
  open(false);
  answerNewest(week());
  EXPECT_FALSE(screen->showHotspot());
  EXPECT_TRUE(screen->filterChips()->isHidden());
  // Neither the host nor the records speak of mobile data, so the choice is stored while all
  // traffic stays in effect. Mobile bytes in the next load bring the stored filter into force
  // without a new choice.
  screen->setFilter(NetFilter::mobile);
  EXPECT_EQ(screen->filter(), NetFilter::mobile) << "kept";
  EXPECT_EQ(screen->effectiveFilter(), NetFilter::all) << "but not applied";

  ErrorHooks::spawn(screen->_load(true));
  answerNewest(week(1 << 20, 1 << 18));
  EXPECT_TRUE(screen->showHotspot());
  EXPECT_FALSE(screen->filterChips()->isHidden());
  EXPECT_EQ(screen->effectiveFilter(), NetFilter::mobile);
}

TEST_F(UsageScreenTest, TheHostsMobileAnswerShowsTheChips) {
  open(true);
  answerNewest(week());
  // The records have no mobile bytes, so it is the host's answer alone that shows the chips.
  ASSERT_TRUE(runUntil([&] { return screen->hostHasMobileData(); }));
  EXPECT_TRUE(screen->showHotspot());
}

TEST_F(UsageScreenTest, NavigatorArrowsFollowThePeriod) {
  open();
  // No usage call is answered in this test, so the arrows have to follow the query and not the
  // loaded data.
  EXPECT_FALSE(screen->navigator()->nextButton()->isEnabled()) << "the current week";
  EXPECT_TRUE(screen->navigator()->previousButton()->isEnabled());
  QTest::mouseClick(screen->navigator()->previousButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->navigator()->nextButton()->isEnabled());
  screen->_setQuery(screen->query().withCustom({QDate(2024, 1, 1), QDate(2024, 1, 20)}));
  EXPECT_FALSE(screen->navigator()->nextButton()->isEnabled());
  EXPECT_FALSE(screen->navigator()->previousButton()->isEnabled());
  EXPECT_TRUE(screen->navigator()->titleButton()->isEnabled()) << "the title opens the picker";
}

TEST(UsageChartCardLine, HintNothingOrTheSelectedBar) {
  // Down come 1 MB mobile and 3 MB Wi-Fi, up goes 1 MB Wi-Fi, hence 4.0 and 1.0 on the first line.
  // Split by network, the same bytes read 1.0 for the hotspot and 3 + 1 = 4.0 for Wi-Fi.
  UsageBucket bucket{QDate(2025, 3, 3), false, 1 << 20, 0, 3 << 20, 1 << 20};
  const std::vector<UsageBucket> buckets{bucket, UsageBucket{QDate(2025, 3, 4)}};
  EXPECT_EQ(UsageChartCard::_detailLine({UsageBucket{QDate(2025, 3, 4)}}, NetFilter::all, false, std::nullopt),
            "No usage recorded in this period");
  EXPECT_EQ(UsageChartCard::_detailLine(buckets, NetFilter::all, false, std::nullopt), "Click a bar for details");
  // Non-breaking spaces keep a figure on one line with its arrow and unit.
  const QString nb(QChar(0x00A0));
  EXPECT_EQ(UsageChartCard::_detailLine(buckets, NetFilter::all, false, 0),
            "Mon, 3 Mar  \u00B7  \u2193" + nb + "4.0" + nb + "MB  \u2191" + nb + "1.0" + nb + "MB");
  EXPECT_EQ(
      UsageChartCard::_detailLine(buckets, NetFilter::all, true, 0).section('\n', 1),
      "Hotspot" + nb + "1.0" + nb + "MB  \u00B7  Wi\u2011Fi" + nb + "&" + nb + "Ethernet" + nb + "4.0" + nb + "MB");
}

}  // namespace

TEST_F(UsageScreenTest, ExportSavesThePeriodShownWithTheFilterApplied) {
  QTemporaryDir dir;
  QString suggested;
  // Takes the place of asking for a path: it notes the one suggested and returns a file in the
  // temporary folder, which each export here writes anew.
  CsvFile::choosePath = [&](QWidget*, const QString& path) {
    suggested = path;
    return dir.filePath("usage.csv");
  };
  // A file that cannot be opened reads as an empty string, so a missing export fails the
  // comparison.
  const auto saved = [&] {
    QFile file(dir.filePath("usage.csv"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  open();
  EXPECT_FALSE(screen->exportButton()->isEnabled()) << "nothing to export while the first load runs";
  EXPECT_EQ(screen->exportButton()->accessibleName(), "Export CSV…");
  answerNewest(week(1000, 7));
  ASSERT_TRUE(screen->exportButton()->isEnabled());

  const DateRange range = screen->query().range();
  // Columns of the network filtered out stay in the file as empty cells, not zeros, and the total
  // counts what is left: 1000 + 100 + 7 = 1107 for all, 7 for mobile and 1100 for Wi-Fi.
  const struct {
    NetFilter filter;
    QString cells;  // after the day, for every day of the week
  } cases[] = {
      {NetFilter::all, ",1000,100,7,0,1107"},
      {NetFilter::mobile, ",,,7,0,7"},
      {NetFilter::wifi, ",1000,100,,,1100"},
  };
  for (const auto& c : cases) {
    screen->setFilter(c.filter);
    QString expected = "day,wifiRx,wifiTx,mobileRx,mobileTx,total\r\n";
    for (QDate d = range.start; d <= range.end; d = d.addDays(1))
      expected += d.toString(Qt::ISODate) + c.cells + "\r\n";
    screen->exportButton()->click();
    EXPECT_EQ(saved().toStdString(), expected.toStdString());
  }
  EXPECT_TRUE(suggested.endsWith(QStringLiteral("/tavelin-usage-%1-to-%2.csv")
                                     .arg(range.start.toString(Qt::ISODate), range.end.toString(Qt::ISODate))))
      << suggested.toStdString();

  // A year shows months, and so does its file.
  screen->setFilter(NetFilter::all);
  screen->_setQuery(screen->query().withPeriod(UsagePeriod::year));
  answerNewest({day(QDate::currentDate(), 2000)});
  screen->exportButton()->click();
  const QStringList lines = saved().split("\r\n", Qt::SkipEmptyParts);
  // One heading line and one line for each month up to the current one: in March that makes 3 + 1
  // = 4. Months without records are written too, although only today has one.
  ASSERT_EQ(lines.size(), QDate::currentDate().month() + 1);
  EXPECT_EQ(lines.first(), "month,wifiRx,wifiTx,mobileRx,mobileTx,total");
  EXPECT_EQ(lines.last(), QDate::currentDate().toString("yyyy-MM") + ",2000,200,0,0,2200");
}
