/*
 * Drives the history screen as a user would, with clicks, keys, drags and menus, over a real
 * results database. A test stores results, opens a window of a chosen size, acts on tiles or
 * buttons, and checks both the controller's list and what the screen shows. The window's width
 * decides whether a tapped result appears in a pane beside the list or in a sheet over it.
 * Deletions by key leave the list at once and are checked directly; dialogs, sheets, focus and
 * restored results are awaited with runUntil. Plain tests cover the copied text, the details rows
 * and the layout decisions without a screen.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/core/clock_style.h"
#include "app/core/csv_export.h"
#include "app/core/csv_file.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/elements/action_button.h"
#include "app/elements/app_message.h"
#include "app/elements/dialog_frame.h"
#include "app/features/history/history_parts.h"
#include "app/features/history/history_tile.h"
#include "app/features/history/result_details.h"
#include "app/features/history/tile_list.h"
#include "app/features/share/share_dialog.h"
#include "app/features/speedtest/added_delay.h"
#include "tests/app/features/history/history_fixture.h"

// Lets GoogleTest show texts readably.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Too narrow for the details pane, so a tap on a tile opens the sheet.
const QSize kNarrow{480, 800};
const QSize kWide{1200, 800};        // two columns
const QSize kRoomyNarrow{600, 800};  // the wide variant without room for the details pane

QList<qint64> idsOf(const QList<SpeedTestResult>& results) {
  QList<qint64> ids;
  for (const auto& r : results) ids.append(r.id.value_or(-1));
  return ids;
}

// Looks the menu up by its object name on each poll until it is visible. The result is null when
// no such menu turns up in time, so callers assert it before use.
QMenu* openMenu(HistoryScreen* screen) {
  QMenu* menu = nullptr;
  runUntil([&] { return (menu = screen->findChild<QMenu*>("history-tile-menu")) && menu->isVisible(); }, 1000);
  return menu;
}

// A separator becomes a dash, so one comparison covers the entries, their order and where the
// divider stands.
QStringList entries(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? "—" : action->text());
  return texts;
}

// An empty text means that no message is showing, which lets a test check for silence as well as
// for words.
QString message(HistoryScreen* screen) {
  const AppMessage* shown = AppMessage::current(screen);
  return shown ? shown->text() : QString();
}

}  // namespace

// Each test gets its own fixture, and with it a temporary folder, database and window of its own.
struct HistoryScreenTest : ::testing::Test, HistoryFixture {};

TEST_F(HistoryScreenTest, AveragesAndTheClearDialogCountTestsInTheSingularAndPlural) {
  struct Case {
    int stored;
    QString header;
    QString dialog;
  };
  const std::vector<Case> cases{
      {1, "Averages · 1 test", "This permanently deletes 1 saved test from this device."},
      {2, "Averages · 2 tests", "This permanently deletes 2 saved tests from this device."},
  };
  for (const Case& c : cases) {
    // The cases share one database, so the results of the case before must go first; otherwise the
    // second case would count 1 + 2 = 3 tests.
    awaitTask(history->clear());
    store(c.stored);
    open(kNarrow);
    ASSERT_TRUE(screen->averages());
    EXPECT_EQ(screen->averages()->header(), c.header);
    screen->clearButton()->click();
    DialogFrame* frame = nullptr;
    ASSERT_TRUE(runUntil([&] { return (frame = window->findChild<DialogFrame*>()) != nullptr; }));
    QStringList texts;
    for (const QLabel* label : frame->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join('\n').contains(c.dialog)) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains("Clear all history?"));
    frame->finish(-1);  // dismissed: nothing is deleted
    // The dismissed dialog must be gone before the next round, or findChild could return the old
    // one with the old count.
    ASSERT_TRUE(runUntil([&] { return !window->findChild<DialogFrame*>(); }));
    EXPECT_EQ(history->results().size(), c.stored);
  }
  // The last case left its two results in place, as its dialog was dismissed. This time the first
  // action button confirms, and the list must empty.
  screen->clearButton()->click();
  DialogFrame* frame = nullptr;
  ASSERT_TRUE(runUntil([&] { return (frame = window->findChild<DialogFrame*>()) != nullptr; }));
  EXPECT_EQ(frame->actionButtons().first()->text(), "Clear history");
  frame->actionButtons().first()->click();
  ASSERT_TRUE(runUntil([&] { return history->results().isEmpty(); }));
  ASSERT_TRUE(runUntil([&] { return screen->emptyState() != nullptr; }));
  EXPECT_TRUE(screen->clearButton()->isHidden());
}

TEST_F(HistoryScreenTest, DeletingTheShownResultShowsTheNewestAndUndoPutsItBackAtItsPlace) {
  store(3);
  open(kWide);
  ASSERT_TRUE(screen->showsDetailsPane());
  // Copied before the deletion, since the list entry goes away. Index 1 is the result an hour
  // older than the newest, so its return to the middle cannot be mistaken for an append at either
  // end.
  const SpeedTestResult middle = history->results()[1];
  const qint64 oldId = *middle.id;
  HistoryTile* tile = screen->list()->tileFor(oldId);
  ASSERT_TRUE(tile);
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_EQ(screen->selectedId(), oldId);
  EXPECT_EQ(screen->shownResult()->id, oldId);
  EXPECT_TRUE(screen->list()->tileFor(oldId)->isSelected());

  tile->setFocus();
  QTest::keyClick(tile, Qt::Key_Delete);
  // Checked without waiting, because the list shrinks before the file does. The pane then falls
  // back to the newest result, with nothing selected.
  EXPECT_EQ(history->results().size(), 2);
  EXPECT_FALSE(screen->selectedId());
  EXPECT_EQ(screen->shownResult()->id, history->results().first().id) << "the newest shows instead";
  // The remaining newest result is from 5 March 2025, a Wednesday, and that name has nine letters.
  EXPECT_EQ(screen->details()->heading().left(9), "Wednesday");
  AppMessage* shown = AppMessage::current(screen);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text(), "Test deleted");
  ASSERT_TRUE(shown->actionButton());
  EXPECT_EQ(shown->actionButton()->text(), "Undo");

  shown->actionButton()->click();
  // Unlike the deletion, the restored result is waited for before its place and content are
  // checked.
  ASSERT_TRUE(runUntil([&] { return history->results().size() == 3; }));
  EXPECT_EQ(history->results()[1].id, oldId) << "under its old id, at its place by time";
  EXPECT_EQ(history->results()[1], middle);
}

TEST_F(HistoryScreenTest, KeysAndTheRightButtonOpenTheTileMenu) {
  store(2);
  open(kNarrow);
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const std::vector<Case> cases{
      {"context-menu key", Qt::Key_Menu, Qt::NoModifier},
      {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryTile* tile = screen->list()->tiles().first();
    tile->setFocus();
    QTest::keyClick(tile, c.key, c.modifiers);
    QMenu* menu = openMenu(screen);
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(menu), (QStringList{"Copy result", "Share result…", "—", "Delete this test"}));
    // A menu opened by key belongs at the tile's centre. With true, contains() accepts only points
    // strictly inside, so a menu whose top-left corner is exactly that centre would fail it; the
    // second half of the condition accepts that case.
    EXPECT_TRUE(menu->geometry().contains(tile->mapToGlobal(tile->rect().center()), true) ||
                menu->pos() == tile->mapToGlobal(tile->rect().center()));
    // Closing and draining comes before the next case, so that openMenu does not find this menu
    // still visible.
    menu->close();
    drainEvents();
  }
  HistoryTile* tile = screen->list()->tiles().last();
  // With the mouse the menu opens at the pointer, not at the tile's centre: (5, 5) in the tile,
  // mapped to the screen. The event is sent directly, with Mouse as its reason and both positions
  // filled in.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), tile->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(tile, &click);
  QMenu* menu = openMenu(screen);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->pos(), tile->mapToGlobal(QPoint(5, 5)));
  menu->close();
}

TEST_F(HistoryScreenTest, TheMenuCopiesTheResultAsTextAndDeletesIt) {
  store(2);
  open(kNarrow);
  // A copy, as the result is still needed for the comparison and for the deletion below.
  const SpeedTestResult newest = history->results().first();
  HistoryTile* tile = screen->list()->tiles().first();
  tile->setFocus();
  QTest::keyClick(tile, Qt::Key_Menu);
  QMenu* menu = openMenu(screen);
  ASSERT_TRUE(menu);
  menu->actions().first()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), resultAsText(newest, TestUnit::mbps, systemUses24HourClock()));
  EXPECT_EQ(QGuiApplication::clipboard()->text().split('\n').value(1), "Download: 100.0 Mbps");
  EXPECT_EQ(message(screen), "Result copied");

  // Calls the menu's handler directly, so the deletion is tested without opening the menu a second
  // time.
  screen->_onMenuChoice(newest, "delete");
  // The right side is read from the list after the deletion, so this line checks that exactly one
  // result is left.
  EXPECT_EQ(idsOf(history->results()), QList<qint64>{*history->results().first().id});
  EXPECT_EQ(message(screen), "Test deleted");
}

TEST_F(HistoryScreenTest, BackspaceDeletesTheFocusedTileAndFocusMovesOn) {
  store(3);
  open(kNarrow);
  const QList<SpeedTestResult> before = history->results();
  HistoryTile* tile = screen->list()->tileFor(*before[0].id);
  tile->setFocus();
  QTest::keyClick(tile, Qt::Key_Backspace);
  EXPECT_EQ(idsOf(history->results()), (QList<qint64>{*before[1].id, *before[2].id}));
  // Focus is awaited because it may move after the list has changed. The tile that was second
  // takes it, so repeated presses can work down the list.
  ASSERT_TRUE(runUntil([&] {
    auto* focused = qobject_cast<HistoryTile*>(QApplication::focusWidget());
    return focused && focused->result().id == before[1].id;
  }));
}

TEST_F(HistoryScreenTest, ASwipeFromRightToLeftDeletesInTheListOnly) {
  store(2);
  open(kNarrow);
  const qint64 newest = *history->results().first().id;
  HistoryTile* tile = screen->list()->tileFor(newest);
  // The drag starts 10 pixels inside the right edge and goes left in steps of 20. On a tile 460
  // wide the moves run from 450 down to 30, and the release comes at 10.
  const QPoint start(tile->width() - 10, tile->height() / 2);
  QTest::mousePress(tile, Qt::LeftButton, {}, start);
  for (int x = start.x(); x > 10; x -= 20) {
    // A move names no changed button but lists the left one as held, which is what makes it a drag
    // and not a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, start.y()), tile->mapToGlobal(QPointF(x, start.y())), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(tile, &move);
  }
  QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(10, start.y()));
  // The list is polled here, unlike after the delete keys, as the swipe need not be finished when
  // the button is released.
  ASSERT_TRUE(runUntil([&] { return history->results().size() == 1; }, 3000));
  EXPECT_NE(history->results().first().id, newest);
  EXPECT_EQ(message(screen), "Test deleted");
  EXPECT_FALSE(screen->window()->findChild<DetailsSheet*>()) << "a swipe is no tap";

  // A short drag springs back; a tap opens the details sheet.
  HistoryTile* left = screen->list()->tiles().first();
  QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(runUntil([&] { return screen->window()->findChild<DetailsSheet*>() != nullptr; }));
}

TEST_F(HistoryScreenTest, TappingATileWithoutRoomForThePaneOpensTheDetailsSheet) {
  store(2);
  open(kRoomyNarrow);
  // Being wide and having room for the pane are separate decisions: at 600 the first holds and the
  // second does not, so a tap must still lead to the sheet.
  EXPECT_TRUE(screen->isWide());
  EXPECT_FALSE(screen->showsDetailsPane());
  QTest::mouseClick(screen->list()->tiles().first(), Qt::LeftButton);
  DetailsSheet* sheet = nullptr;
  ASSERT_TRUE(runUntil([&] { return (sheet = window->findChild<DetailsSheet*>()) != nullptr; }));
  EXPECT_TRUE(sheet->findChild<ResultDetails*>());
  auto* share = sheet->findChild<ShareButton*>();
  ASSERT_TRUE(share);
  EXPECT_EQ(share->kind(), ActionButton::Kind::tonal);
  share->click();
  EXPECT_TRUE(ShareImageDialog::current(screen));
}

// The sheet is modal for the keyboard too: Tab cycles inside it, and Delete never reaches a tile behind.
TEST_F(HistoryScreenTest, TheDetailsSheetKeepsTheKeyboard) {
  store(3);
  open(kNarrow);
  HistoryTile* tile = screen->list()->tiles().first();
  tile->setFocus();
  QTest::keyClick(tile, Qt::Key_Return);
  DetailsSheet* sheet = nullptr;
  ASSERT_TRUE(runUntil([&] { return (sheet = window->findChild<DetailsSheet*>()) != nullptr; }));
  // The keys below go to whichever widget has the focus, so the sheet must hold it before the
  // first one is sent.
  ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == sheet; }));
  auto* share = sheet->findChild<ShareButton*>();
  ASSERT_TRUE(share);
  bool reachedShare = false;
  // An even pass presses Tab twice, an odd one goes a step back and a step forward. Four of each
  // make eight steps forward in all, with both directions tried on the way.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && (focused == sheet || sheet->isAncestorOf(focused)))
        << "press " << i << " left the sheet for " << (focused ? focused->metaObject()->className() : "nothing");
    reachedShare |= focused == share;
    // These two keys delete a focused tile, so one that reached the list behind would show in the
    // count of results after the loop.
    QTest::keyClick(focused, Qt::Key_Delete);
    QTest::keyClick(focused, Qt::Key_Backspace);
  }
  EXPECT_TRUE(reachedShare);
  EXPECT_EQ(history->results().size(), 3) << "nothing was deleted behind the sheet";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(runUntil([&] { return window->findChild<DetailsSheet*>() == nullptr; }));
  EXPECT_EQ(QApplication::focusWidget(), tile) << "focus goes back to the tile it came from";
}

// Beside the list, the details pane shows all of itself: no child is wider than the pane's view, at the
// screenshots' three window sizes and at 900 × 800, each with the navigation the App shows at it.
TEST_F(HistoryScreenTest, TheDetailsPaneFitsItsColumn) {
  store(3);
  // The navigation takes its width off the window: the screen gets 1120 − 236 = 884, 900 − 236 =
  // 664 and 800 − 88 = 712. The actions stand side by side at 884 and stacked at 664; at 712
  // either will do.
  const struct {
    QSize window;
    int navigation;
    std::optional<bool> stacked;  // the pane's two actions, where it matters
  } cases[] = {{{1120, 760}, 236, false}, {{900, 800}, 236, true}, {{800, 700}, 88, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
    open(c.window, Brightness::light, c.navigation);
    ASSERT_TRUE(screen->showsDetailsPane());
    auto* pane = qobject_cast<QScrollArea*>(screen->detailsPane());
    ASSERT_TRUE(pane);
    // The scroll area's content may be taller than its view but not wider, or part of it would be
    // hidden at the side.
    EXPECT_LE(pane->widget()->width(), pane->viewport()->width());
    const QRect view = pane->viewport()->rect();
    const QList<QWidget*> parts{screen->details(), screen->details()->findChildren<QLabel*>().first()};
    for (QWidget* part : parts) {
      // Positions are mapped into the viewport before comparing, since each part's own rectangle
      // is relative to its parent. QRect's right() is left + width − 1 on both sides, so a part
      // exactly as wide as the view still passes.
      const QRect at(part->mapTo(pane->viewport(), QPoint(0, 0)), part->size());
      EXPECT_TRUE(view.left() <= at.left() && at.right() <= view.right()) << part->metaObject()->className();
    }
    auto* actions = pane->widget()->findChild<PaneActions*>();
    ASSERT_TRUE(actions);
    // Without a value the arrangement is left open, and only the fit of the buttons below is
    // checked.
    if (c.stacked) {
      EXPECT_EQ(actions->isStacked(), *c.stacked);
    }
    for (auto* button : actions->findChildren<ActionButton*>()) {
      const QRect at(button->mapTo(pane->viewport(), QPoint(0, 0)), button->size());
      EXPECT_LE(at.right(), view.right()) << button->text().toStdString();
    }
  }
}

TEST_F(HistoryScreenTest, AnEmptyHistoryShowsItsPlaceholderOnceLoaded) {
  // Nothing is stored, and the fixture has already waited for the load, so the placeholder is due
  // as soon as the window opens.
  for (QSize size : {kNarrow, kWide}) {
    open(size);
    ASSERT_TRUE(screen->emptyState()) << size.width();
    EXPECT_TRUE(screen->clearButton()->isHidden());
    EXPECT_FALSE(screen->list());
  }
  // The pulse climbs from low to high in kPulseMs and needs as long to come back, so a full cycle
  // lasts twice kPulseMs.
  EXPECT_DOUBLE_EQ(Empty::pulseAt(0), Empty::kLow);
  EXPECT_DOUBLE_EQ(Empty::pulseAt(Empty::kPulseMs), Empty::kHigh);
  EXPECT_DOUBLE_EQ(Empty::pulseAt(2 * Empty::kPulseMs), Empty::kLow);
}

TEST_F(HistoryScreenTest, TheListBuildsOnlyTheTilesInView) {
  store(300);
  open(kNarrow);
  TileList* list = screen->list();
  auto* scroll = screen->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // At most the rows that fit the view, and one cut at each edge.
  const int rowHeight = list->tiles().first()->height() + TileList::kGap;
  // With rows of 70 and a view 750 high, for example, 750 ÷ 70 gives 10 whole rows, and the 2
  // added cover the cut ones, so at most 12 tiles may exist.
  const int fit = scroll->viewport()->height() / rowHeight + 2;
  EXPECT_GT(list->tiles().size(), 2);
  EXPECT_LE(list->tilesBuilt(), fit) << "opening builds only what is seen";
  QScrollBar* bar = scroll->verticalScrollBar();
  // Steps of a third of a page make neighbouring positions overlap, so no tile is skipped on the
  // way down.
  for (int at = 0; at <= bar->maximum(); at += bar->pageStep() / 3) {
    bar->setValue(at);
    EXPECT_LE(list->tiles().size(), fit) << at;
  }
  // The loop can stop short of the maximum, as its steps need not divide the range evenly, so the
  // end is set explicitly.
  bar->setValue(bar->maximum());
  EXPECT_EQ(list->tiles().last()->result().id, history->results().last().id);
  // A single pass over 300 results needs 300 builds, and the allowance covers one more view of
  // tiles. Rebuilding the whole view at each scroll step would go far beyond it.
  EXPECT_LE(list->tilesBuilt(), 300 + fit) << "each tile is built once as it comes into view";
}

TEST(HistoryText, TheCopiedTextAndTheDetailsNameTheServerOnlyWhenKnown) {
  struct Case {
    const char* name;
    std::optional<QString> server;
    std::optional<QString> ip;
    QString serverLine;
    bool ipRow;
  };
  // A code with a known city shows that city, even in lower case; other names show as they are.
  // Without an address the details leave out its row, while the server row stays and names just
  // the service.
  const std::vector<Case> cases{
      {"a known data centre", "fra", "203.0.113.7", "Cloudflare · Frankfurt", true},
      {"a city", "Stockholm", std::nullopt, "Cloudflare · Stockholm", false},
      {"a code without a city", "XYZ", "203.0.113.7", "Cloudflare · XYZ", true},
      {"no server", std::nullopt, std::nullopt, "Cloudflare", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeedTestResult r{5,
                      QDateTime(QDate(2025, 3, 5), QTime(14, 5)),
                      245.31,
                      48.1,
                      12.4,
                      1.84,
                      "wifi",
                      c.server,
                      c.ip,
                      300'000'000,
                      std::nullopt,
                      std::nullopt};
    const QStringList lines = resultAsText(r, TestUnit::mbps, true).split('\n');
    // Speeds and jitter keep one decimal and the ping none: 245.31 becomes 245.3, 1.84 becomes 1.8
    // and 12.4 becomes 12. The address is absent from the copied text even where it is known. The
    // hyphen in the connection's name is the non-breaking U+2011, and an ordinary one would not
    // match.
    EXPECT_EQ(lines,
              (QStringList{"Tavelin test, 5 March 2025, 14:05", "Download: 245.3 Mbps", "Upload: 48.1 Mbps",
                           "Ping: 12 ms", "Jitter: 1.8 ms", "Connection: Wi\u2011Fi", "Server: " + c.serverLine}));
    ResultDetails details(r, TestUnit::mbps);
    QStringList labels, values;
    for (const ResultDetails::Row& row : details.rows()) labels << row.label, values << row.value;
    EXPECT_EQ(labels.contains("IP address"), c.ipRow);
    EXPECT_EQ(values[labels.indexOf("Server")], c.serverLine);
    EXPECT_EQ(labels, c.ipRow
                          ? QStringList({"Download", "Upload", "Ping", "Jitter", "Connection", "Server", "IP address",
                                         "Data used"})
                          : QStringList({"Download", "Upload", "Ping", "Jitter", "Connection", "Server", "Data used"}));
  }
  SpeedTestResult r{5, QDateTime(QDate(2025, 3, 5), QTime(14, 5)), 245, 48, 12, 2, "mobile", {}, {}, 1, {}, {}};
  EXPECT_EQ(resultAsText(r, TestUnit::mbps, false).split('\n').first(), "Tavelin test, 5 March 2025, 2:05 PM");
  // The heading takes its clock style from the system, so the expected text asks for the same
  // style; resultAsText gets it as an argument, which is why fixed times can be written out for
  // it.
  EXPECT_EQ(ResultDetails(r, TestUnit::mbps).heading(),
            "Wednesday, 5 March 2025 · " + formatClock(r.time, systemUses24HourClock()));
}

// The latency under load gets its rows among the measurements, before the divider, only for what was
// measured; a result stored before it was measured shows none of them.
TEST(HistoryText, TheDetailsShowTheLatencyUnderLoadThatWasMeasured) {
  const struct {
    std::optional<double> down, up;
    QStringList labels;  // between "Jitter" and "Connection"
    QStringList values;  // of those rows
  } cases[] = {
      {48, 112, {"Ping while downloading", "Ping while uploading", "Added delay"}, {"48 ms", "112 ms", "Moderate"}},
      {std::nullopt, 150, {"Ping while uploading", "Added delay"}, {"150 ms", "High"}},
      {std::nullopt, std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels.join(", ").toStdString());
    SpeedTestResult r;
    r.time = QDateTime(QDate(2025, 3, 5), QTime(14, 5));
    // The idle ping the loaded ones are set against: the first case is 28 and 92 ms above it, the
    // second 130 ms.
    r.ping = 20;
    r.net = "wifi";
    r.loadedPingDown = c.down;
    r.loadedPingUp = c.up;
    ResultDetails details(r, TestUnit::mbps);
    QStringList labels, values;
    for (const ResultDetails::Row& row : details.rows()) labels << row.label, values << row.value;
    // Cuts out the rows between the two neighbours. With three extra rows Jitter is at 3 and
    // Connection at 7, so 7 − 4 = 3 are compared; with none, both bounds are 4 and the slice is
    // empty, as expected.
    const qsizetype from = labels.indexOf("Jitter") + 1, to = labels.indexOf("Connection");
    EXPECT_EQ(labels.mid(from, to - from), c.labels);
    EXPECT_EQ(values.mid(from, to - from), c.values);
    // Comparing two truths checks both directions: the added delay's row has this explanation, and
    // no other row does.
    for (const ResultDetails::Row& row : details.rows())
      EXPECT_EQ(row.description.startsWith("Bufferbloat"), row.label == "Added delay") << row.label.toStdString();

    details.resize(400, 600);
    details.show();  // builds the rows
    const QLabel* rated = nullptr;
    for (const QLabel* label : details.findChildren<QLabel*>()) {
      // The rating is the last of the expected values, so its label is found by that text as the
      // accessible name. Without measurements there is nothing to look for and rated stays null.
      if (!c.values.isEmpty() && label->accessibleName() == c.values.last()) rated = label;
    }
    ASSERT_EQ(rated != nullptr, !c.labels.isEmpty());
    if (rated) {
      EXPECT_EQ(rated->accessibleDescription(), AddedDelayRating::explanation(r)) << "a screen reader hears why";
    }
  }
}

TEST(HistoryLayout, TheOneLineLayoutNeedsRoomAboveTheUsersTextScale) {
  struct Case {
    double width, scale;
    bool fits;
  };
  // The answer is not simply width divided by scale: 150 fits at scale 1.0, yet 300 at 2.0 does
  // not.
  for (const Case& c : {Case{150, 1.0, true}, Case{150, 0.8, true}, Case{800, 1.3, true}, Case{300, 2.0, false},
                        Case{420, 3.0, false}}) {
    EXPECT_EQ(HistoryTile::_fitsOneLine(c.width, c.scale, TestUnit::mbps), c.fits) << c.width << " at " << c.scale;
  }
  // The counter is static and already holds the misses of the loop above, so only its growth is
  // compared. Width 420 at scale 3.0 was the loop's last case, so even the first repeat must find
  // its answer stored; another unit then costs one new miss.
  const int misses = HistoryTile::_fitsOneLineMisses();
  HistoryTile::_fitsOneLine(420, 3.0, TestUnit::mbps);
  HistoryTile::_fitsOneLine(420, 3.0, TestUnit::mbps);
  EXPECT_EQ(HistoryTile::_fitsOneLineMisses(), misses) << "the same width, scale and unit reuse the answer";
  HistoryTile::_fitsOneLine(420, 3.0, TestUnit::mbs);
  EXPECT_EQ(HistoryTile::_fitsOneLineMisses(), misses + 1);
}

TEST(HistoryLayout, AveragesStackWhenTheirTextsWouldShrinkTooFar) {
  const QStringList values{"245 Mbps", "48.1 Mbps", "12 ms"};
  const QStringList labels{"Download", "Upload", "Ping"};
  QFont font;
  EXPECT_TRUE(Averages::fitsTiles(font, 1.0, values, labels, 600));
  EXPECT_FALSE(Averages::fitsTiles(font, 2.5, values, labels, 360));
}

TEST_F(HistoryScreenTest, ExportSavesEveryResultAsCsvOrSaysWhyNot) {
  store(3);
  // The file is compared with what the CSV writer yields for the same list, so this test covers
  // the saving and the messages, not the format.
  const QString expected = csv::results(history->results());
  const struct {
    const char* name;
    QString chosen;  // relative to the test folder; empty: cancelled
    QString says;
  } cases[] = {
      {"saved", "export/tests.csv", "Saved tests.csv"},
      {"no such folder", "missing/deeper/tests.csv", "Couldn't save tests.csv: "},
      {"cancelled", "", ""},
  };
  // Only this folder is made. The second case's folders do not exist, which is what makes its save
  // fail.
  QDir(dir.path()).mkpath("export");
  for (const QSize size : {kNarrow, kWide}) {
    open(size);
    ActionButton* button = screen->exportButton();
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->accessibleName(), "Export CSV…");
    EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    for (const auto& c : cases) {
      QString suggested;
      // Takes the place of the file dialog: it notes the path the screen proposes and answers with
      // the case's choice, where an empty string means cancelled.
      CsvFile::choosePath = [&](QWidget*, const QString& path) {
        suggested = path;
        return c.chosen.isEmpty() ? QString() : dir.filePath(c.chosen);
      };
      // The cases run once for each window size, so a file left from the first round would make
      // the second pass without any saving.
      QFile::remove(dir.filePath(c.chosen));
      // An earlier message could still be showing, and the cancelled case expects none at all.
      if (AppMessage* shown = AppMessage::current(screen)) shown->dismiss();
      button->click();
      drainEvents();
      EXPECT_TRUE(suggested.endsWith("/tavelin-speed-tests.csv")) << suggested.toStdString();
      // Just the start is compared, because the reason after the colon is left open.
      EXPECT_TRUE(c.says.isEmpty() ? message(screen).isEmpty() : message(screen).startsWith(c.says))
          << c.name << ": " << message(screen).toStdString();
      if (c.says.startsWith("Saved")) {
        QFile file(dir.filePath(c.chosen));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);
      } else {
        // An empty name resolves to the test folder itself, which does exist, so the cancelled
        // case must be kept out of this check.
        EXPECT_FALSE(QFile::exists(dir.filePath(c.chosen)) && !c.chosen.isEmpty()) << c.name;
      }
    }
  }
}

TEST_F(HistoryScreenTest, ResultsSavedElsewhereShowWhenThePageComesToTheFront) {
  store(1);
  open(kWide);
  HistoryController elsewhere(awaitTask(HistoryDb::open(dir.filePath("speed_tests.db"))));
  SpeedTestResult fromCli = history->results().first();
  // The copy still carries the id of the stored result; without it, add takes it as a new one. A
  // day later makes it the newest, and 321 tells it apart from the stored 100.
  fromCli.id.reset();
  fromCli.time = fromCli.time.addDays(1);
  fromCli.download = 321;
  awaitTask(elsewhere.add(fromCli));

  FramePacing::setSubtreeMuted(screen, true);
  drainEvents();
  // The other controller's write does not reach this one by itself: its list stays at 1 until the
  // page is unmuted, which starts the reload.
  EXPECT_EQ(history->results().size(), 1) << "nothing is read while the page is away";
  FramePacing::setSubtreeMuted(screen, false);
  ASSERT_TRUE(runUntil([&] { return history->results().size() == 2; }));
  EXPECT_EQ(screen->shownResult()->download, 321) << "the newest result heads the page";
}
