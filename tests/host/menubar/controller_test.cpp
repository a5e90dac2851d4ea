/*
 * Exercises the menu bar controller with a test panel in place of the desktop's, covering what it
 * draws, its menu and the callbacks it raises. Rates go in through update() and today's totals
 * through showToday(); the results are read from the look last shown, the tray icon, the views the
 * panel item recorded and the menu's actions. The fixture replaces the clock and collects changes
 * and commands in lists. An item, its menu and a shown look exist only between show() and hide(),
 * so most tests begin with show().
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include "host/menubar/menu_bar_controller.h"
#include "host/menubar/menu_bar_renderer.h"
#include "host/meter/login_item.h"
#include "tests/host/menubar/test_panel.h"

namespace {

// What a menu shows for a title: a doubled '&' is one literal '&'.
QString shownText(const QAction* action) { return QString(action->text()).replace("&&", "&"); }

// Call it only while an item is shown, since the item is dereferenced. The cast is unchecked and
// relies on the test panel's items being TrayIconItem objects.
const QSystemTrayIcon& tray(const MenuBarController& c) { return static_cast<TrayIconItem&>(*c.item).trayIcon(); }

// Qt gives a newly built icon another cache key, so an unchanged key shows that nothing was drawn
// again.
qint64 iconKey(const MenuBarController& c) { return tray(c).icon().cacheKey(); }

// Searches in menu order and goes into each submenu before the next entry, so the first of two
// equal titles wins. Returns null when there is none.
QAction* find(QMenu* menu, const QString& title) {
  for (QAction* action : menu->actions()) {
    if (shownText(action) == title) return action;
    if (action->menu())
      if (QAction* inner = find(action->menu(), title)) return inner;
  }
  return nullptr;
}

// Takes the first size the icon offers, and gives a null image when the icon has no pixmap.
QImage iconImage(const MenuBarController& c) {
  const QList<QSize> sizes = tray(c).icon().availableSizes();
  return sizes.isEmpty() ? QImage() : tray(c).icon().pixmap(sizes.first()).toImage();
}

class MenuBarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time moves only when a test changes now, so waits of thirty seconds need no real waiting.
    controller.uptime = [this] { return now; };
    controller.onChange = [this](const QString& key, const engine::Value& value) { changes.emplace_back(key, value); };
    controller.onCommand = [this](const QString& name, int arg) { commands.emplace_back(name, arg); };
    controller.onOpenApp = [this] { ++opened; };
    controller.refreshToday = [this] { ++refreshes; };
  }

  // The controller owns this panel through the unique_ptr below; the bare pointer only lets tests
  // reach it. It has to stay above the controller, because members are initialised in the order
  // they are declared.
  TestPanel* panel = new TestPanel;
  MenuBarController controller{std::unique_ptr<Panel>(panel)};
  // In seconds, as read by the controller's uptime callback.
  double now = 1000;
  int refreshes = 0;
  std::vector<std::pair<QString, engine::Value>> changes;
  std::vector<std::pair<QString, int>> commands;
  int opened = 0;
};

TEST_F(MenuBarControllerTest, UpdateWithoutItemOnlyRemembersTheRates) {
  controller.update(100, 200);
  EXPECT_EQ(controller.last.rx, 100);
  EXPECT_EQ(controller.last.tx, 200);
  EXPECT_FALSE(controller.item);
  EXPECT_FALSE(controller.shown);
  EXPECT_FALSE(controller.isVisible());
}

TEST_F(MenuBarControllerTest, ShowDrawsZeroRatesAndNamesTheItem) {
  // These rates arrive before the item exists and must not show up in it: a new item starts at
  // zero.
  controller.update(5000, 5000);
  controller.show();
  ASSERT_TRUE(controller.item);
  EXPECT_EQ(tray(controller).toolTip(), "Tavelin");
  ASSERT_TRUE(controller.shown);
  EXPECT_EQ(controller.shown->style, MenuBarStyle::oneLine);
  EXPECT_EQ(controller.shown->down, "0");
  EXPECT_EQ(controller.shown->downUnit, "KB/s");
  EXPECT_EQ(controller.shown->up, "0");
  EXPECT_EQ(controller.shown->upUnit, "KB/s");
  // The label spells the units out in words, unlike the short text that is drawn.
  EXPECT_EQ(controller.shownLabel, "Download 0 kilobytes per second, upload 0 kilobytes per second");
  EXPECT_FALSE(tray(controller).icon().isNull());
  EXPECT_EQ(tray(controller).contextMenu(), controller.menu());
  // Qt's offscreen platform has no tray, so the item is not on screen.
  EXPECT_FALSE(controller.isVisible());
}

// What panels with text show: the label (the same in every style), its guide and the tooltip, whose
// last line follows today's usage as samples arrive.
TEST_F(MenuBarControllerTest, TheViewCarriesTheLabelGuideAndTooltip) {
  // A figure space is as wide as a digit and a punctuation space as wide as a full stop, so each
  // rate fills three digits and a point. "0" gets two figure spaces and a punctuation space, "13"
  // one of each, "1.2" one figure space and "999" one punctuation space. Labels then keep their
  // width as rates change.
  const QString fs(QChar(0x2007)), ps(QChar(0x2008));  // figure and punctuation spaces
  struct Case {
    MenuBarStyle style;
    const char* mode;
    bool bits;
    double rx, tx;
    QString label, guide, toolTip;
  };
  const double mb = 1024 * 1024;
  // Byte units step by 1024 and bit units by 1000: 650,000 bytes a second are 5.2 million bits,
  // shown as 5.2 Mbps, and 40 bytes are 320 bits, shown as 0.3 Kbps. From ten upwards the decimal
  // goes, so 12.9 MB/s reads 13. The guide depends on the mode and unit, not on the rates.
  const Case cases[] = {
      {MenuBarStyle::oneLine, "total", false, 0, 0, "↓ " + fs + fs + ps + "0 KB/s ↑ " + fs + fs + ps + "0 KB/s",
       "↓ " + ps + "999 MB/s ↑ " + ps + "999 MB/s", "Download: 0 KB/s\nUpload: 0 KB/s\nToday: 1.0 MB"},
      {MenuBarStyle::classic, "total", false, 12.9 * mb, 1.2 * mb, "↓ " + fs + ps + "13 MB/s ↑ " + fs + "1.2 MB/s",
       "↓ " + ps + "999 MB/s ↑ " + ps + "999 MB/s", "Download: 13 MB/s\nUpload: 1.2 MB/s\nToday: 1.0 MB"},
      {MenuBarStyle::classic, "download", true, 650'000, 0, "↓ " + fs + "5.2 Mbps", "↓ " + ps + "999 Mbps",
       "Download: 5.2 Mbps\nUpload: 0 Kbps\nToday: 1.0 MB"},
      {MenuBarStyle::colour, "upload", false, 0, 999 * 1024, "↑ " + ps + "999 KB/s", "↑ " + ps + "999 MB/s",
       "Download: 0 KB/s\nUpload: 999 KB/s\nToday: 1.0 MB"},
      {MenuBarStyle::colour, "total", true, 2e9, 40, "↓ " + fs + ps + "16 Gbps ↑ " + fs + "0.3 Kbps",
       "↓ " + ps + "999 Mbps ↑ " + ps + "999 Mbps", "Download: 16 Gbps\nUpload: 0.3 Kbps\nToday: 1.0 MB"},
  };
  controller.show();
  controller.showToday({1'048'576, 0, 0, 0});
  for (const Case& c : cases) {
    // The settings are written straight to the fields, and the update() below brings them into the
    // view.
    controller.style = c.style;
    controller.mode = c.mode;
    controller.bits = c.bits;
    controller.update(c.rx, c.tx);
    const PanelView& view = panel->item->views.back();
    EXPECT_EQ(view.label, c.label) << c.mode << c.rx;
    EXPECT_EQ(view.labelGuide, c.guide) << c.mode;
    EXPECT_EQ(view.toolTip, c.toolTip) << c.mode << c.rx;
    EXPECT_EQ(view.look, *controller.shown);
    EXPECT_EQ(view.spoken, controller.shownLabel);
  }
  // 3 GB and 1 MB together still read 3.00 GB. No update() follows, so new totals alone must
  // refresh the tooltip.
  controller.showToday({1'048'576, 0, 3LL << 30, 0});
  EXPECT_TRUE(panel->item->views.back().toolTip.endsWith("Today: 3.00 GB"));
}

// Whether the desktop shows items at all reaches the meter service as it changes, whether or not
// an item exists; the item's own clicks open the window or Data Usage.
TEST_F(MenuBarControllerTest, FollowsThePanelAndTheItemsRequests) {
  int panelChanges = 0;
  controller.onPanelChange = [&] { ++panelChanges; };
  EXPECT_FALSE(controller.canShowItem());
  // No item is shown yet, so this change has to come from the panel itself.
  panel->setShowsItems(true);
  EXPECT_TRUE(controller.canShowItem());
  EXPECT_EQ(panelChanges, 1);
  controller.show();
  emit panel->item->visibilityChanged();
  EXPECT_EQ(panelChanges, 2);
  emit panel->item->openWindowRequested();
  EXPECT_EQ(opened, 1);
  // A click on a message sends the same command as the Data Usage menu entry.
  emit panel->item->messageClicked();
  EXPECT_EQ(commands, (std::vector<std::pair<QString, int>>{{"page", 2}}));
}

TEST_F(MenuBarControllerTest, DrawsOnlyWhenTheLookChanges) {
  controller.show();
  // 2048 bytes are 2.0 KB/s. Redrawing depends on the rounded text, so 2050 bytes, about 2.002
  // KB/s, leave the icon alone and 4096 do not.
  controller.update(2048, 0);
  const qint64 first = iconKey(controller);
  controller.update(2048, 0);
  EXPECT_EQ(iconKey(controller), first);
  controller.update(2050, 0);  // still 2.0 KB/s
  EXPECT_EQ(iconKey(controller), first);
  EXPECT_EQ(controller.shownLabel, "Download 2.0 kilobytes per second, upload 0 kilobytes per second");
  controller.update(4096, 0);
  EXPECT_NE(iconKey(controller), first);
  EXPECT_EQ(controller.shown->down, "4.0");
}

TEST_F(MenuBarControllerTest, ClassicKeepsWholeRatesAndTheOthersSplitThem) {
  controller.show();
  controller.style = MenuBarStyle::classic;
  controller.bits = true;
  controller.update(650'000, 0);
  // Classic carries number and unit in one string and leaves the unit field empty; the other
  // styles keep them apart.
  EXPECT_EQ(controller.shown->down, "5.2 Mbps");
  EXPECT_EQ(controller.shown->downUnit, "");
  EXPECT_EQ(controller.shown->scale, 1);
  EXPECT_EQ(controller.shown->accent, 0u);
  controller.style = MenuBarStyle::colour;
  controller.update(650'000, 0);
  EXPECT_EQ(controller.shown->down, "5.2");
  EXPECT_EQ(controller.shown->downUnit, "Mbps");
  EXPECT_EQ(controller.shown->accent, 0xFFFF6D00);
  // The colour style takes the width the renderer measures for the look.
  EXPECT_EQ(controller.shown->width, MenuBarRenderer::width(*controller.shown));
}

TEST_F(MenuBarControllerTest, OneLineWidensAtOnceAndNarrowsThirtySecondsAfterTheWideReading) {
  // With only the download shown, one rate alone decides the width.
  controller.mode = "download";
  controller.show();
  controller.update(1024, 0);  // 1.0 KB/s
  const double narrow = controller.shown->width;
  now += 1;
  controller.update(900 * 1024, 0);  // 900 KB/s
  const double wide = controller.shown->width;
  EXPECT_GT(wide, narrow);
  // The wide reading came at 1001. At 1030, 29 seconds later, the width is still held; at 1031 the
  // thirty seconds are over and it narrows.
  now += 29;
  controller.update(1024, 0);
  EXPECT_EQ(controller.shown->width, wide);
  now += 1;
  controller.update(1024, 0);
  EXPECT_EQ(controller.shown->width, narrow);
  // Another unit starts afresh.
  controller.update(900 * 1024, 0);
  // The unit changes just after a wide reading, yet the new width is the look's own and not the
  // one held for KB/s.
  controller.pickUnit(true);
  EXPECT_EQ(controller.shown->width, MenuBarRenderer::width(*controller.shown));
}

TEST_F(MenuBarControllerTest, MenuHasItsItemsInOrder) {
  controller.show();
  QMenu* menu = controller.menu();
  ASSERT_TRUE(menu);
  // Usage lines have empty titles here because neither totals nor a plan have been given. They are
  // disabled since they only inform.
  struct Row {
    const char* title;  // "-" for a separator, "" for a usage line
    QKeySequence key;
    bool enabled;
  };
  const Row rows[] = {
      {"", {}, false},
      {"", {}, false},
      {"", {}, false},
      {"", {}, false},  // the data plan's line
      {"-", {}, true},
      {"Open Tavelin", QKeySequence(Qt::CTRL | Qt::Key_O), true},
      {"Run Speed Test", QKeySequence(Qt::CTRL | Qt::Key_R), true},
      {"Data Usage…", QKeySequence(Qt::CTRL | Qt::Key_U), true},
      {"Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
      {"Check for Updates…", {}, true},
      {"-", {}, true},
      {"Panel Style", {}, true},
      {"Open at Login", {}, true},
      {"-", {}, true},
      {"Quit Tavelin", QKeySequence(Qt::CTRL | Qt::Key_Q), true},
  };
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(rows)));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const QAction* a = actions[static_cast<qsizetype>(i)];
    const Row& row = rows[i];
    EXPECT_EQ(a->isSeparator(), QString(row.title) == "-") << i;
    if (a->isSeparator()) continue;
    EXPECT_EQ(shownText(a), row.title) << i;
    EXPECT_EQ(a->shortcut(), row.key) << i;
    EXPECT_EQ(a->isEnabled(), row.enabled) << i;
  }
  // These positions, and the submenu's at 11, count separators too and follow the table above; a
  // row added there shifts them.
  EXPECT_EQ(actions[3], controller.planItem);
  EXPECT_EQ(actions[9], controller.updateItem);
  EXPECT_EQ(actions[12], controller.loginItem);

  QMenu* styles = actions[11]->menu();
  ASSERT_TRUE(styles);
  QStringList titles;
  for (const QAction* a : styles->actions()) {
    titles << (a->isSeparator() ? "-" : shownText(a));
    EXPECT_TRUE(a->shortcut().isEmpty());
  }
  // The separators split the submenu into style, direction and unit, the three settings a user can
  // pick.
  EXPECT_EQ(titles, QStringList({"One Line", "Two Lines", "Two Lines, Colour Arrows", "-", "Download and Upload",
                                 "Download Only", "Upload Only", "-", "KB/s · MB/s", "Kbps · Mbps"}));
}

// The menu opens with the last sample's totals and asks for fresh ones, which replace them in the
// open menu when they arrive.
TEST_F(MenuBarControllerTest, OpeningTheMenuShowsTheLastTotalsAndRefreshesThemEachTime) {
  controller.show();
  QMenu* menu = controller.menu();
  controller.showToday({1'048'576, 512, 0, 0});
  // Emitted by hand, so the test needs no menu on screen. The refresh callback only counts, so the
  // lines must come from the totals given before.
  emit menu->aboutToShow();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(shownText(controller.todayItems[0]), "Today: 1.0 MB");
  // The title holds a non-breaking hyphen, which a plain one would not match, and its doubled
  // ampersand is undone by shownText.
  EXPECT_EQ(shownText(controller.todayItems[1]), "Wi\u2011Fi & Ethernet: 1.0 MB   ↓ 1.0 MB  ↑ 512 B");
  EXPECT_FALSE(controller.todayItems[2]->isVisible()) << "no hotspot traffic today";

  // Fresh totals arrive after opening: 2048 bytes and one hotspot byte still read 2 KB, and that
  // single byte is enough to make the hotspot line appear.
  controller.showToday({2048, 0, 1, 0});
  EXPECT_EQ(shownText(controller.todayItems[0]), "Today: 2 KB");
  EXPECT_EQ(shownText(controller.todayItems[1]), "Wi\u2011Fi & Ethernet: 2 KB   ↓ 2 KB  ↑ 0 B");
  EXPECT_EQ(shownText(controller.todayItems[2]), "Hotspot: 1 B");
  EXPECT_TRUE(controller.todayItems[2]->isVisible());

  // Opening again asks again, and the last totals stay in place until an answer comes.
  emit menu->aboutToShow();
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(shownText(controller.todayItems[0]), "Today: 2 KB");
}

// The plan's line sits under today's usage while a plan is on, with the figures of its last check.
TEST_F(MenuBarControllerTest, ThePlanLineShowsTheCycleUsageOfTheAllowance) {
  controller.show();
  EXPECT_FALSE(controller.planItem->isVisible());
  struct Row {
    std::int64_t used, allowance;
    const char* line;
  };
  // 7,730,941,133 bytes divided by 1024 three times are 7.2 GB. Usage above the allowance is shown
  // as it is, 13 GB of 10 GB, and not cut off at the limit.
  const Row rows[] = {
      {7'730'941'133, 10LL << 30, "Plan: 7.2 GB of 10 GB"},
      {0, 500LL << 20, "Plan: 0 B of 500 MB"},
      {13LL << 30, 10LL << 30, "Plan: 13 GB of 10 GB"},
  };
  for (const Row& row : rows) {
    PlanStatus status;
    status.plan.bytes = row.allowance;
    status.used = row.used;
    controller.showPlan(status);
    EXPECT_TRUE(controller.planItem->isVisible());
    EXPECT_EQ(shownText(controller.planItem), row.line);
  }
  controller.showPlan(std::nullopt);
  EXPECT_FALSE(controller.planItem->isVisible());
}

TEST_F(MenuBarControllerTest, CheckMarksFollowTheSettings) {
  controller.show();
  controller.style = MenuBarStyle::colour;
  controller.mode = "upload";
  controller.bits = true;
  // The settings were changed behind the menu's back, so the marks are read after the signal that
  // announces its opening.
  emit controller.menu()->aboutToShow();
  const auto checked = [](const QList<QAction*>& items) {
    QStringList titles;
    for (const QAction* a : items)
      if (a->isChecked()) titles << a->text();
    return titles;
  };
  EXPECT_EQ(checked(controller.styleItems), QStringList{"Two Lines, Colour Arrows"});
  EXPECT_EQ(checked(controller.modeItems), QStringList{"Upload Only"});
  EXPECT_EQ(checked(controller.unitItems), QStringList{"Kbps · Mbps"});
}

TEST_F(MenuBarControllerTest, PicksRedrawAtOnceAndReportTheChoice) {
  controller.show();
  controller.update(650'000, 0);
  struct Pick {
    const char* title;
    const char* key;
    engine::Value value;
  };
  // The order matters: each pick differs from the setting in force at that moment, so each must
  // redraw. The units go to bits first and come back to bytes last.
  const Pick picks[] = {
      {"Kbps · Mbps", "unitBits", true},         {"Two Lines, Colour Arrows", "menuBarStyle", "colour"},
      {"Download Only", "iconMode", "download"}, {"Two Lines", "menuBarStyle", "classic"},
      {"KB/s · MB/s", "unitBits", false},
  };
  for (const Pick& pick : picks) {
    QAction* action = find(controller.menu(), pick.title);
    ASSERT_TRUE(action) << pick.title;
    changes.clear();
    const qint64 before = iconKey(controller);
    action->trigger();
    // One pick reports one change, under the key and with the value that the App's configuration
    // uses.
    ASSERT_EQ(changes.size(), 1u) << pick.title;
    EXPECT_EQ(changes[0].first, pick.key);
    EXPECT_EQ(changes[0].second, pick.value) << pick.title;
    EXPECT_NE(iconKey(controller), before) << pick.title;
  }
  EXPECT_EQ(controller.shown->style, MenuBarStyle::classic);
  EXPECT_EQ(controller.shown->mode, "download");
  EXPECT_FALSE(controller.shown->bits);
  // 650,000 bytes divided by 1024 are 634.8, rounded to 635.
  EXPECT_EQ(controller.shown->down, "635 KB/s");  // the last rates, redrawn in the new unit
}

TEST_F(MenuBarControllerTest, PicksOfTheWrongKindChangeNothing) {
  controller.show();
  // A style must be a string and a unit a bool, with no conversion from numbers or text. "Classic"
  // has the right type but the wrong case, so the name must match exactly.
  controller.pickStyle(QVariant(2));
  controller.pickStyle(QStringLiteral("Classic"));
  controller.pickMode(QVariant(true));
  controller.pickUnit(QStringLiteral("true"));
  controller.pickUnit(QVariant(1));
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(controller.style, MenuBarStyle::oneLine);
  EXPECT_EQ(controller.mode, "total");
  EXPECT_FALSE(controller.bits);
}

TEST_F(MenuBarControllerTest, WindowItemsSendTheirCommands) {
  controller.show();
  for (const char* title : {"Run Speed Test", "Data Usage…", "Settings…", "Check for Updates…"})
    find(controller.menu(), title)->trigger();
  // Only the page command has a number to carry; the others send 0.
  const std::vector<std::pair<QString, int>> expected = {
      {"runTest", 0}, {"page", 2}, {"settings", 0}, {"checkUpdates", 0}};
  EXPECT_EQ(commands, expected);
  // Opening the window goes through its own callback and is not one of the commands compared
  // above.
  find(controller.menu(), "Open Tavelin")->trigger();
  EXPECT_EQ(opened, 1);
}

TEST_F(MenuBarControllerTest, UpdateItemNamesTheWaitingVersion) {
  // No show() comes first: the update action can be renamed while there is no item.
  controller.setUpdate(QStringLiteral("2.1"));
  EXPECT_EQ(controller.updateItem->text(), "Update to 2.1…");
  controller.setUpdate(std::nullopt);
  EXPECT_EQ(controller.updateItem->text(), "Check for Updates…");
}

TEST_F(MenuBarControllerTest, HideForgetsTheItemAndShowRestoresTheChoices) {
  controller.show();
  controller.pickStyle(QStringLiteral("colour"));
  controller.hide();
  EXPECT_FALSE(controller.item);
  EXPECT_FALSE(controller.shown);
  EXPECT_FALSE(controller.menu());
  // With the item hidden, rates may arrive but nothing is drawn.
  controller.update(100, 100);
  EXPECT_FALSE(controller.shown);
  controller.show();
  ASSERT_TRUE(controller.shown);
  EXPECT_EQ(controller.shown->style, MenuBarStyle::colour);
  // The style picked earlier survives hiding, while the rates start from zero again.
  EXPECT_EQ(controller.shown->down, "0");
  // The same 15 entries as after a first show(), so showing again must not add them twice.
  EXPECT_EQ(controller.menu()->actions().size(), 15);
}

// The application's palette is shared by all tests in the process. Restoring it in a destructor
// also covers an assertion that leaves the test early.
class PaletteScope {
 public:
  PaletteScope() : saved(QApplication::palette()) {}
  ~PaletteScope() { QApplication::setPalette(saved); }

 private:
  QPalette saved;
};

QPalette darkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, QColor(250, 250, 250));
  return dark;
}

TEST_F(MenuBarControllerTest, ColourStyleRedrawsWhenTheAppearanceTurnsDark) {
  PaletteScope restore;
  QPalette light;
  light.setColor(QPalette::Window, QColor(240, 240, 240));
  QApplication::setPalette(light);
  controller.style = MenuBarStyle::colour;
  controller.show();
  ASSERT_FALSE(controller.shown->dark);
  // The same pixel is read again after the change, so a drawing that moves would need new
  // coordinates here.
  const QColor lightDown = iconImage(controller).pixelColor(3, 3);

  // No update() follows, so the palette change alone must cause the redraw.
  QApplication::setPalette(darkPalette());
  EXPECT_TRUE(controller.shown->dark);
  const auto darkColours = MenuBarRenderer::colours(0xFFFF6D00, true);
  EXPECT_NE(iconImage(controller).pixelColor(3, 3), lightDown);
  EXPECT_EQ(iconImage(controller).pixelColor(3, 3).rgb(), darkColours.first.rgb()) << "keeps its own colours";
}

TEST_F(MenuBarControllerTest, TemplateStylesFollowTheTextColourWithoutChangingTheLook) {
  PaletteScope restore;
  controller.mode = "download";
  controller.show();
  const MenuBarLook before = *controller.shown;
  QApplication::setPalette(darkPalette());
  // The look stays equal although the icon is drawn again, so comparing looks alone would miss
  // this change. The pixel below proves the new colour.
  EXPECT_EQ(*controller.shown, before);
  const QImage icon = iconImage(controller);
  const QColor shaft = icon.pixelColor(4, 22 - 14);  // inside the download arrow's shaft
  EXPECT_EQ(shaft.rgb(), QColor(250, 250, 250).rgb());
}

TEST_F(MenuBarControllerTest, OpenAtLoginTogglesTheAutostartEntry) {
  QTemporaryDir config;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  // The environment belongs to the whole process, so the old value is put back at the end.
  // Pointing it at a temporary folder keeps the entry out of the user's own autostart folder.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  controller.show();
  controller.loginItem->trigger();
  EXPECT_TRUE(QFile::exists(config.filePath("autostart/tavelin.desktop")));
  // The mark is checked after the opening signal, once with the entry in place and once after it
  // is gone.
  emit controller.menu()->aboutToShow();
  EXPECT_TRUE(controller.loginItem->isChecked());
  controller.loginItem->trigger();
  EXPECT_FALSE(QFile::exists(config.filePath("autostart/tavelin.desktop")));
  emit controller.menu()->aboutToShow();
  EXPECT_FALSE(controller.loginItem->isChecked());
  qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
