/*
 * Puts a LiveScreen into a real window and checks what its widgets show as samples, replies,
 * settings and window size change. Data goes from the fake host through the channels to the
 * LiveController and on to the screen; the tests push at the host end and read at the widget end.
 * A test may replace the constructor's replies before open(), which builds the controllers, puts
 * them in the scope and only then builds the screen. Widget state is read right after an action
 * where it must change at once, and awaited where a reply or an animation lies between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/controller_scope.h"
#include "app/core/error_hooks.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/theme.h"
#include "app/elements/area_chart.h"
#include "app/elements/bouncing_arrow.h"
#include "app/elements/pill.h"
#include "app/elements/rolling_value.h"
#include "app/features/live/live_controller.h"
#include "app/features/live/live_controls.h"
#include "app/features/live/live_screen.h"
#include "app/features/live/live_screen_parts.h"
#include "tests/app/core/fake_host.h"

using engine::Map;
using engine::Value;

namespace {

const QSize kWide{1000, 600};
const QSize kShortButRoomy{1000, 300};
const QSize kNarrow{480, 800};

Value usage(std::int64_t wifiRx, std::int64_t wifiTx, std::int64_t mobileRx = 0, std::int64_t mobileTx = 0) {
  // open() waits until the controller reports dayKey() as its day, so a fixed date would not do
  // here.
  return Map{{"day", dayKey().toStdString()},
             {"wifiRx", wifiRx},
             {"wifiTx", wifiTx},
             {"mobileRx", mobileRx},
             {"mobileTx", mobileTx}};
}

}  // namespace

// The screen inside a window of a given size, over real controllers talking to a fake host through
// the real channels, with the settings in a file of their own.
struct LiveScreenTest : ::testing::Test {
  FakeHost host;
  // Members are built in this order and torn down in reverse: the directory has to exist before
  // preferences takes a path in it, and preferences before settings uses it.
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  std::unique_ptr<SettingsController> settings;
  ObservableFlag windowShown{true};
  std::unique_ptr<LiveController> live;
  ControllerScope scope;
  std::unique_ptr<QWidget> window;
  // Owned by the window. Null until open() has run, which the tests that loop over sizes use to
  // open only once.
  LiveScreen* screen = nullptr;

  LiveScreenTest() {
    host.reply("getToday", usage(0, 0));
    host.reply("isMeterRunning", true);
    host.reply("hasMobileData", false);
    for (const char* method : {"setConfig", "startMeter", "stopMeter"}) host.reply(method, true);
  }

  // The window goes first, because its widgets work on the controllers; live is then disposed
  // while the host still exists. live is null if open() never ran.
  ~LiveScreenTest() override {
    window.reset();
    if (live) live->dispose();
  }

  void open(QSize size) {
    settings = std::make_unique<SettingsController>(preferences);
    live = std::make_unique<LiveController>(windowShown);
    scope.provideValue(*settings);
    scope.provideValue(*live);
    ASSERT_TRUE(runUntil([&] { return live->today().day == dayKey() && count("hasMobileData") == 1; }));
    window = std::make_unique<QWidget>();
    scope.attach(window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new LiveScreen(window.get());
    layout->addWidget(screen);
    window->resize(size);
    window->show();
    drainEvents();
  }

  void send(double rx, double tx, const char* net = "wifi") {
    ASSERT_TRUE(runUntil([&] { return host.liveSink.has_value(); }));
    const double before = live->sessionBytes();
    host.sendLive(rx, tx, net);
    ASSERT_TRUE(runUntil([&] { return live->sessionBytes() != before; }));
  }

  int count(const std::string& method) const {
    const auto methods = host.methods();
    return int(std::count(methods.begin(), methods.end(), method));
  }

  // A null name gives a null QString, which matches objects of any name, so the search goes by
  // type alone. A part that isn't there records a failure and comes back as null.
  template <typename T>
  T* part(const char* name) const {
    T* found = screen->findChild<T*>(name ? QString::fromLatin1(name) : QString());
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  HeroCard* hero() const { return part<HeroCard>("live-hero"); }
  MeterCard* meter() const { return part<MeterCard>("live-meter"); }
  // isVisibleTo leaves the state of the window itself out, so this tells whether the part is
  // hidden within the screen.
  bool shown(const char* name) const { return part<QWidget>(name)->isVisibleTo(screen); }
};

TEST_F(LiveScreenTest, ArrowsMoveOnlyAboveTwoKilobytesASecond) {
  open(kNarrow);
  struct Case {
    double rx, tx;
    bool downMoving, upMoving;
  };
  // The limit itself doesn't count: 2048 keeps an arrow still and 2049 moves it. Swapping the
  // rates shows that each arrow follows its own direction, and that a moving one comes to rest
  // again.
  for (const Case& c : {Case{2048, 2049, false, true}, Case{2049, 2048, true, false}}) {
    send(c.rx, c.tx);
    EXPECT_EQ(hero()->download()->arrow()->isActive(), c.downMoving) << c.rx;
    EXPECT_EQ(hero()->upload()->arrow()->isActive(), c.upMoving) << c.tx;
    EXPECT_EQ(hero()->download()->speed()->value(), c.rx);
  }
}

TEST_F(LiveScreenTest, TheHotspotTileNeedsMobileDataOrMobileBytesToday) {
  struct Case {
    QSize size;
    std::int64_t mobileRx;
    bool tile;
  };
  for (const Case& c : {Case{kWide, 0, false}, Case{kNarrow, 0, false}, Case{kWide, 1, true}, Case{kNarrow, 1, true}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " mobileRx " << c.mobileRx);
    host.reply("getToday", usage(10, 20, c.mobileRx));
    if (!screen) {
      open(c.size);
    } else {
      window->resize(c.size);
      const int before = count("getToday");
      ErrorHooks::spawn(live->refreshUsage());
      // The value alone proves nothing when two cases in a row share the same mobileRx, so the
      // call count has to grow as well.
      ASSERT_TRUE(runUntil([&] { return count("getToday") > before && live->today().mobileRx == c.mobileRx; }));
      drainEvents();
    }
    // The tiles follow the refresh once it has also asked for the plan, which a slow build may not have done yet.
    EXPECT_TRUE(runUntil([&] { return shown("live-hotspot") == c.tile; }));
    EXPECT_TRUE(shown("live-wifi"));
  }
}

TEST_F(LiveScreenTest, ThePillNamesTheNetworkAndTurnsToTheErrorColourOffline) {
  open(kNarrow);
  const Theme& theme = Theme::of(screen);
  struct Case {
    const char* net;
    QString label;
    QColor color;
  };
  for (const Case& c : {Case{"none", QStringLiteral("Offline"), theme.colorScheme.error},
                        Case{"wifi", QStringLiteral("Wi\u2011Fi"), theme.mutedText()}}) {
    send(1, 1, c.net);
    auto* pill = part<Pill>("live-network");
    EXPECT_EQ(pill->label(), c.label);
    // The label is right at once, but the colour is awaited because it may take time to arrive.
    EXPECT_TRUE(runUntil([&] { return pill->shownColor() == c.color; })) << c.net;
  }
}

TEST_F(LiveScreenTest, UsageDetailKeepsEachArrowNumberAndUnitTogether) {
  host.reply("getToday", usage(1572864, 204800));
  open(kNarrow);
  // 1572864 is 1.5 × 1048576 and 204800 is 200 × 1024. Non-breaking spaces join arrow, number and
  // unit, so a line can break only at the plain spaces between the two figures.
  EXPECT_EQ(part<UsageTile>("live-wifi")->detail(), QStringLiteral("↓\u00A01.5\u00A0MB   ↑\u00A0200\u00A0KB"));
}

TEST_F(LiveScreenTest, LayoutFollowsTheWindowSize) {
  struct Case {
    QSize size;
    bool wide;
    int graph;
  };
  for (const Case& c :
       {Case{kWide, true, 216}, Case{kShortButRoomy, true, 110}, Case{kNarrow, false, 130}, Case{kWide, true, 216}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    if (!screen)
      open(c.size);
    else
      window->resize(c.size);
    drainEvents();
    EXPECT_EQ(screen->isWide(), c.wide);
    EXPECT_EQ(hero()->graph()->height(), c.graph);
    EXPECT_EQ(shown("live-today"), c.wide);
    EXPECT_EQ(shown("live-refresh"), !c.wide);
    if (c.wide) {
      // Two columns, 7 : 4, 24 apart: the hero heads the left one, the today card the right one.
      const QRect left(hero()->mapTo(screen, QPoint()), hero()->size());
      auto* today = part<QWidget>("live-today");
      const QRect right(today->mapTo(screen, QPoint()), today->size());
      EXPECT_EQ(left.top(), right.top());
      // QRect::right() is left() + width() - 1, so one more has to come off to get the pixels
      // between the columns.
      EXPECT_EQ(right.left() - left.right() - 1, LiveScreen::kColumnGap);
      EXPECT_NEAR(double(left.width()) / right.width(), 7.0 / 4.0, 0.02);
    }
  }
}

TEST_F(LiveScreenTest, TheGraphShowsBothHistoriesAndDescribesTheCurrentRates) {
  open(kNarrow);
  send(1572864, 204800);
  const AreaChart::Inputs& inputs = hero()->graph()->inputs();
  EXPECT_EQ(inputs.label,
            QStringLiteral("Live speed over the last 60 seconds. Now: download 1.5 MB/s, upload 200 KB/s"));
  ASSERT_EQ(inputs.series.size(), 2);
  EXPECT_EQ(inputs.series[0], live->rxHistory());
  EXPECT_EQ(inputs.series[1], live->txHistory());
  EXPECT_EQ(inputs.colours, (QList<QColor>{Brand::of(screen).download, Brand::of(screen).upload}));
  EXPECT_TRUE(inputs.slide);
  EXPECT_TRUE(inputs.grid);
  EXPECT_EQ(inputs.minimumPeak, 51200);

  settings->setMeterBits(true);  // a settings change alone redraws the rates in bits
  // Bits use steps of 1000: 1572864 × 8 = 12582912 is shown as 13 Mbps and 204800 × 8 = 1638400 as
  // 1.6 Mbps. The test runs no events in between, so the label must be up to date when
  // setMeterBits returns.
  EXPECT_EQ(hero()->graph()->inputs().label,
            QStringLiteral("Live speed over the last 60 seconds. Now: download 13 Mbps, upload 1.6 Mbps"));
  EXPECT_EQ(part<SessionCard>("live-session")->peakDownload()->value(), QStringLiteral("13 Mbps"));
}

TEST_F(LiveScreenTest, TurningTheSwitchOffShowsItAtOnceStopsTheMeterThenRefreshesToday) {
  open(kNarrow);
  ASSERT_EQ(meter()->title(), QStringLiteral("Panel meter is on"));
  ASSERT_TRUE(meter()->meterSwitch()->isChecked());
  // Forgets the calls made while opening, so their getToday can't be taken for the one that
  // follows the switch.
  host.calls.clear();

  meter()->meterSwitch()->click();
  // Read straight after the click, without waiting for the host's answer.
  EXPECT_EQ(meter()->title(), QStringLiteral("Panel meter is off"));
  EXPECT_FALSE(meter()->meterSwitch()->isChecked());
  EXPECT_FALSE(settings->meterEnabled());
  ASSERT_TRUE(runUntil([&] { return count("getToday") >= 1; }));
  const auto methods = host.methods();
  const auto stop = std::find(methods.begin(), methods.end(), "stopMeter");
  ASSERT_NE(stop, methods.end());
  EXPECT_NE(std::find(stop, methods.end(), "getToday"), methods.end());
  // Searching only up to stop and getting stop back means no getToday came before it.
  EXPECT_EQ(std::find(methods.begin(), stop, "getToday"), stop);
}

TEST_F(LiveScreenTest, TheRefreshControlFetchesTodayAndTurnsMeanwhile) {
  open(kNarrow);
  auto* refresh = part<RefreshButton>("live-refresh");
  EXPECT_EQ(refresh->focusPolicy(), Qt::StrongFocus);
  const int before = count("getToday");
  host.reply("getToday", usage(5000, 0));
  refresh->click();
  EXPECT_TRUE(refresh->isSpinning());
  ASSERT_TRUE(runUntil([&] { return !refresh->isSpinning(); }));
  EXPECT_EQ(count("getToday"), before + 1);
  EXPECT_EQ(part<UsageTile>("live-wifi")->detail(), UsageTile::detailText(5000, 0));
}

TEST_F(LiveScreenTest, PullingTheWheelPastTheTopOfTheNarrowListRefreshesOnce) {
  open(kNarrow);
  QWidget* viewport = part<QScrollArea>(nullptr)->viewport();
  // Sends the event straight to the viewport. 120 is one notch of an ordinary wheel, positive when
  // turned away from the user.
  auto wheel = [&](int dy) {
    QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {}, {0, dy}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  };
  const int before = count("getToday");
  wheel(120);
  wheel(120);
  wheel(-120);  // a turn the other way starts the pull over
  wheel(120);
  wheel(120);
  drainEvents();
  EXPECT_EQ(count("getToday"), before);
  // Two notches (240) are not enough, the third (360) is. Without the reset the running sum would
  // already have reached 240 - 120 + 240 = 360 one turn earlier.
  wheel(120);
  ASSERT_TRUE(runUntil([&] { return count("getToday") == before + 1; }));
  drainEvents();
  EXPECT_EQ(count("getToday"), before + 1);
}

TEST_F(LiveScreenTest, AMutedScreenIgnoresSamplesAndCatchesUpWhenUnmuted) {
  open(kNarrow);
  FramePacing::setSubtreeMuted(screen, true);
  send(5000, 300, "none");
  // Muting holds back the widgets, not the controller, which has already counted the sample.
  EXPECT_EQ(hero()->download()->speed()->value(), 0);
  EXPECT_FALSE(hero()->download()->arrow()->isActive());
  EXPECT_EQ(part<Pill>("live-network")->label(), networkLabel("other"));

  FramePacing::setSubtreeMuted(screen, false);
  EXPECT_EQ(hero()->download()->speed()->value(), 5000);
  EXPECT_TRUE(hero()->download()->arrow()->isActive());
  EXPECT_EQ(part<Pill>("live-network")->label(), QStringLiteral("Offline"));
  EXPECT_EQ(part<SessionCard>("live-session")->transferred()->value(), formatBytes(5300));
}

TEST_F(LiveScreenTest, OnlyANewSampleSlidesTheGraph) {
  open(kNarrow);
  send(5000, 300);
  AreaChart* chart = hero()->graph();
  // The slide has to be well under way, or a jump back to its start could go unnoticed.
  ASSERT_TRUE(runUntil([&] { return chart->controllerValue() > 0.3; }));
  const struct {
    const char* name;
    std::function<void()> notify;
  } cases[] = {
      {"today's usage or the mobile-data answer", [&] { emit live->changed(); }},
      {"the unit", [&] { settings->setMeterBits(true); }},
      {"a frame of a theme change",
       [&] { applyTheme(window.get(), buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::dark)); }},
      {"a layout switch", [&] { window->resize(kWide); }},
  };
  for (const auto& c : cases) {
    const double t = chart->controllerValue();
    c.notify();
    // Greater is fine, as the slide may move on by itself; only a smaller value means a restart.
    EXPECT_GE(chart->controllerValue(), t) << c.name << " moved the graph back";
  }
  // Lets the old slide end first, so that gliding afterwards comes from the new sample.
  ASSERT_TRUE(runUntil([&] { return !chart->isGliding(); }));
  send(6000, 300);
  EXPECT_TRUE(chart->isGliding()) << "a new sample starts the next slide";
}
