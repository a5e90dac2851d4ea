/*
 * Checks the small elements that show numbers, texts, cards and arrows: what they display, what a
 * screen reader hears, and how often they draw. Widgets are made as children of one themed window,
 * which owns them. Gliding elements are given a new target, and the event loop then runs until a
 * condition on the shown value or phase holds. Counts of paints and shadow renderings show that
 * work is skipped when nothing visible changes.
 */
#include <cmath>
#include <functional>

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/frame_pacing.h"
#include "app/core/theme/theme.h"
#include "app/elements/bouncing_arrow.h"
#include "app/elements/card_shadow.h"
#include "app/elements/fitted_speed_text.h"
#include "app/elements/glass_card.h"
#include "app/elements/one_line_text.h"
#include "app/elements/pill.h"
#include "app/elements/rolling_value.h"
#include "app/elements/section_title.h"
#include "app/elements/stat_tile.h"
#include "tests/support/event_loop.h"
#include "tests/support/paint_counter.h"

namespace {

// A shown, themed window; pacing stays as the App runs it unless a test switches it off.
class ElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::light));
    window.show();
  }
  // Puts back the process-wide setting, also after a test that failed while it was on.
  void TearDown() override { FramePacing::setReducedMotion(false); }

  // Applies a whole new theme to the window while its widgets exist, so they have to follow the
  // change.
  void setBrightness(Brightness brightness) {
    applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), brightness));
  }

  QWidget window;
};

TEST_F(ElementsTest, RollingValueGlidesAndRestartsFromWhatIsShown) {
  std::vector<double> built;
  // The builder is called with each new value of a glide and records it here. The first value is
  // not passed to it, which is why the list is still empty after show().
  auto* rolling = new RollingValue(
      10, 300, [&](double v) { built.push_back(v); }, &window);
  rolling->show();
  EXPECT_EQ(rolling->shownValue(), 10) << "the first number shows at once";
  EXPECT_TRUE(built.empty());

  rolling->setValue(110);
  ASSERT_TRUE(runUntil([&] { return rolling->shownValue() > 40; }));
  const double midway = rolling->shownValue();
  EXPECT_LT(midway, 110);
  rolling->setValue(0);
  // Waits for the first value built after the target changed.
  ASSERT_TRUE(runUntil([&] { return !built.empty() && built.back() != midway; }));
  // The new glide starts where the old one was, so it moves down from there without a jump.
  EXPECT_LE(built.back(), midway);
  // midway is above 40, so this bound is above zero and a jump straight to the new target would
  // fail it, while the check before it catches a move upwards.
  EXPECT_GT(built.back(), midway - 40);
  ASSERT_TRUE(runUntil([&] { return !rolling->isGliding(); }));
  EXPECT_EQ(rolling->shownValue(), 0);
  // The last call has to carry the exact target, or the drawing would stay a little off.
  EXPECT_EQ(built.back(), 0);
}

TEST_F(ElementsTest, RollingValueSnapsUnderReducedMotionAndIgnoresAnEqualNumber) {
  auto* rolling = new RollingValue(5, 700, {}, &window);
  rolling->show();
  rolling->setValue(5);
  EXPECT_FALSE(rolling->isGliding());
  FramePacing::setReducedMotion(true);
  rolling->setValue(50);
  EXPECT_FALSE(rolling->isGliding());
  EXPECT_EQ(rolling->shownValue(), 50);
}

TEST_F(ElementsTest, HiddenRollingValueCatchesUpWhenShownAgain) {
  auto* rolling = new AnimatedValue(0, Theme::of(&window).textTheme.titleLarge, 1, &window);
  rolling->show();
  rolling->setValue(2048);
  // Hidden before the loop runs, so the glide has barely begun. The wait below is longer than the
  // whole glide: had it gone on unseen, it would have finished.
  rolling->hide();
  drainEvents(AnimatedValue::kDurationMs + 100);
  EXPECT_LT(rolling->shownValue(), 2048) << "no ticks while hidden";
  rolling->show();
  ASSERT_TRUE(runUntil([&] { return !rolling->isGliding(); }));
  // 2048 ÷ 1024 = 2, shown without decimals.
  EXPECT_EQ(rolling->text(), "2 KB");
}

TEST_F(ElementsTest, SpeedTextShowsTheLiveRateInBitsOrBytes) {
  auto* speed = new SpeedText(1.5e6, true, &window);
  EXPECT_EQ(speed->durationMs(), SpeedText::kDurationMs);
  const QSize bitsSize = speed->sizeHint();
  speed->setBits(false);
  // Another unit makes another text and so another width, while the height depends on the number
  // size alone.
  EXPECT_NE(speed->sizeHint().width(), bitsSize.width());
  EXPECT_EQ(speed->sizeHint().height(), int(SpeedText::kNumberSize));
}

// What a screen reader hears of a widget: its role, name and value.
struct Heard {
  QAccessible::Role role;
  QString name;
  QString value;
  int children;
  // Compares role, name, value and child count together, so one EXPECT_EQ covers all four.
  bool operator==(const Heard&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable fields when a comparison
// fails.
std::ostream& operator<<(std::ostream& out, const Heard& heard) {
  return out << "role " << heard.role << ", name \"" << heard.name.toStdString() << "\", value \""
             << heard.value.toStdString() << "\", " << heard.children << " children";
}

Heard heard(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return {accessible->role(), accessible->text(QAccessible::Name), accessible->text(QAccessible::Value),
          accessible->childCount()};
}

// A static text is expected to give the same string as its name and as its value.
Heard text(const QString& value, int children = 0) { return {QAccessible::StaticText, value, value, children}; }

TEST_F(ElementsTest, PaintedTextsAreHeardAsTheirTextAndFollowIt) {
  auto* speed = new SpeedText(1536, false, &window);
  auto* amount = new AnimatedValue(2048, TextStyle{}, 1, &window);
  auto* count = new RollingValue(3, 300, {}, &window);
  count->setTextOf([](double v) { return QString::number(v) + " tests"; });
  auto* fitted = new FittedSpeedText(&window);
  auto* tile = new StatTile("gauge", Qt::red, "12 ms", "Ping", &window);
  auto* line = new OneLineText("Download", TextStyle{}, QPalette::WindowText, Qt::AlignLeft, &window);
  auto* pill = new Pill("wifi", "Wi-Fi", std::nullopt, &window);
  auto* title = new SectionTitle("This session", &window);
  const struct {
    const char* name;
    QWidget* widget;
    Heard before;
    std::function<void()> change;
    Heard after;
  } cases[] = {
      {"a rolling rate names the rate it glides to", speed, text("1.5 KB/s"), [&] { speed->setValue(3 * 1024 * 1024); },
       text("3.0 MB/s")},
      {"the same rate in bits", speed, text("3.0 MB/s"), [&] { speed->setBits(true); }, text("25 Mbps")},
      {"a rolling amount", amount, text("2 KB"), [&] { amount->setValue(5 * 1024); }, text("5 KB")},
      {"a rolling number with a text of its own", count, text("3 tests"), [&] { count->setValue(4); }, text("4 tests")},
      {"a fitted rate speaks for the rate drawn inside it", fitted, text("0 KB/s"),
       [&] {
         fitted->speed()->setValue(2048);
         fitted->refit();
       },
       text("2.0 KB/s")},
      {"a stat tile, value then label", tile, text("12 ms, Ping"), [&] { tile->setValue("9 ms"); }, text("9 ms, Ping")},
      {"a line of text", line, text("Download"), [&] { line->setText("Upload"); }, text("Upload")},
      {"a pill", pill, text("Wi-Fi"), [&] { pill->setLabel("Offline"); }, text("Offline")},
      {"a section title as written, not in capitals", title, text("This session"), [] {}, text("This session")},
  };
  // The order of the cases matters: the first two share one widget, so the rate the first one
  // leaves is what the second starts from. In bytes 3 × 1024 × 1024 reads 3.0 MB/s; times 8 it is
  // 25,165,824 bits, which reads 25 Mbps in steps of 1,000.
  for (const auto& c : cases) {
    EXPECT_EQ(heard(c.widget), c.before) << c.name;
    c.change();
    EXPECT_EQ(heard(c.widget), c.after) << c.name;
  }
  // Without a text function the number has no wording of its own, so its name stays empty.
  EXPECT_EQ(heard(new RollingValue(1, 300, {}, &window)).name, "") << "a builder's drawing is heard where it is drawn";
}

TEST_F(ElementsTest, AGlidingNumberIsHeardAsTheNumberItGlidesToNotFrameByFrame) {
  auto* speed = new SpeedText(0, false, &window);
  speed->show();
  speed->setValue(900 * 1024);
  QSet<QString> heard;
  ASSERT_TRUE(runUntil([&] {
    // Collects the name at each check of the condition. A set drops repeats, so a single entry at
    // the end means that no value in between was ever announced.
    heard.insert(speed->accessibleName());
    return !speed->isGliding();
  }));
  EXPECT_EQ(heard, QSet<QString>{"900 KB/s"});
}

TEST_F(ElementsTest, AGlideRepaintsOnlyWhenItsTextChanges) {
  auto* speed = new SpeedText(1536, false, &window);
  PaintCounter counter(speed);
  speed->show();
  ASSERT_TRUE(runUntil([&] { return counter.paints > 0; }));
  drainEvents();
  // The first paint and anything still queued are over, so from here on the counter sees the glide
  // alone.
  counter.paints = 0;
  // 1536 ÷ 1024 = 1.5 and 1560 ÷ 1024 ≈ 1.52, so each value on the way rounds to the same text.
  speed->setValue(1560);  // still "1.5 KB/s" all the way
  ASSERT_TRUE(runUntil([&] { return !speed->isGliding(); }));
  drainEvents();
  EXPECT_EQ(counter.paints, 0);

  speed->setValue(3 * 1024 * 1024);
  ASSERT_TRUE(runUntil([&] { return !speed->isGliding(); }));
  drainEvents();
  EXPECT_GT(counter.paints, 0);
}

TEST_F(ElementsTest, BouncingArrowCopiesMoveTheirWayAndFade) {
  struct Case {
    double phase;
    bool down;
    BouncingArrow::Copy leading, entering;
  };
  // The two copies stay 18 apart. At a quarter of the cycle, downwards, the leading one has moved
  // 18 × 0.25 = 4.5 and the entering one stands at 4.5 − 18 = −13.5. The entering copy fades in
  // over the first half and the leading one fades out over the second, so each is at 0.5 in the
  // middle of its half. Upwards the offsets change sign and the opacities stay.
  const Case cases[] = {
      {0.0, true, {0, 1}, {-18, 0}},        {0.25, true, {4.5, 1}, {-13.5, 0.5}},  {0.5, true, {9, 1}, {-9, 1}},
      {0.75, true, {13.5, 0.5}, {-4.5, 1}}, {0.25, false, {-4.5, 1}, {13.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << (c.down ? " down" : " up"));
    const auto lead = BouncingArrow::leading(c.phase, c.down);
    const auto enter = BouncingArrow::entering(c.phase, c.down);
    EXPECT_DOUBLE_EQ(lead.offset, c.leading.offset);
    EXPECT_DOUBLE_EQ(lead.opacity, c.leading.opacity);
    EXPECT_DOUBLE_EQ(enter.offset, c.entering.offset);
    EXPECT_DOUBLE_EQ(enter.opacity, c.entering.opacity);
  }
}

TEST_F(ElementsTest, BouncingArrowCyclesWhileActiveAndRunsBackWhenStopped) {
  auto* arrow = new BouncingArrow("arrow-down", Qt::red, false, &window);
  arrow->show();
  EXPECT_FALSE(arrow->isMoving());
  arrow->setActive(true);
  ASSERT_TRUE(runUntil([&] { return arrow->phase() > 0.3; }));
  arrow->setActive(false);
  EXPECT_TRUE(arrow->isMoving()) << "it runs back to the start";
  ASSERT_TRUE(runUntil([&] { return !arrow->isMoving(); }, 1000));
  // Exactly zero, so that a stopped arrow looks the same as one that never moved.
  EXPECT_EQ(arrow->phase(), 0);

  FramePacing::setReducedMotion(true);
  arrow->setActive(true);
  EXPECT_FALSE(arrow->isMoving());
}

TEST_F(ElementsTest, GlassCardShadowFollowsGradientAndBrightness) {
  struct Case {
    Brightness brightness;
    bool gradient;
    bool casts;
    double blur;
  };
  auto* card = new GlassCard(new QLabel("content"), {20, 20, 20, 20}, 24, &window);
  card->show();
  // One card goes through all the cases, so each also checks that nothing stays behind from the
  // case before: the gradient is taken away again, and the colours follow the new brightness.
  for (const Case c :
       {Case{Brightness::light, false, true, GlassCard::kLightShadowBlur}, Case{Brightness::dark, false, false, 0},
        Case{Brightness::light, true, true, 28}, Case{Brightness::dark, true, true, 28}}) {
    SCOPED_TRACE(testing::Message() << (c.brightness == Brightness::dark ? "dark" : "light")
                                    << (c.gradient ? " with gradient" : ""));
    setBrightness(c.brightness);
    if (c.gradient) {
      card->setGradient(QLinearGradient(0, 0, 1, 1));
    } else {
      card->setGradient(std::nullopt);
    }
    const QColor shadow = card->shadowColor();
    EXPECT_EQ(shadow.alpha() > 0, c.casts);
    // An invisible shadow has no blur or colour worth checking.
    if (!c.casts) continue;
    EXPECT_DOUBLE_EQ(card->shadowBlur(), c.blur);
    if (c.gradient) {
      // rgb() reports full opacity whatever the colour's alpha, so this compares the hue alone and
      // alpha is checked separately.
      EXPECT_EQ(shadow.rgb(), Brand::of(card).accent.rgb());
      EXPECT_NEAR(shadow.alphaF(), 0.32, 0.01);
    } else {
      EXPECT_EQ(shadow.rgb(), QColor(Qt::black).rgb());
      EXPECT_NEAR(shadow.alphaF(), 0.05, 0.005);
    }
  }
}

TEST_F(ElementsTest, GlassCardShadowLiesBeneathTheCardAndIsBlurredOncePerSize) {
  setBrightness(Brightness::light);
  window.resize(400, 300);
  auto* label = new QLabel("content");
  auto* card = new GlassCard(label, {20, 20, 20, 20}, 24, &window);
  card->setGeometry(100, 60, 200, 100);
  window.show();
  card->show();
  QImage frame = window.grab().toImage();
  auto* shadow = window.findChild<CardShadow*>();
  ASSERT_NE(shadow, nullptr);
  const int reach = shadow->reach();
  EXPECT_GT(reach, 0);
  // The shadow is a separate widget in the window, larger than the card by its reach on each side
  // and moved down by 10. Painted by the card itself, it would be clipped at the card's edges.
  EXPECT_EQ(shadow->geometry(), card->geometry().adjusted(-reach, -reach + 10, reach, reach + 10));
  // Siblings are painted in the order of the child list, so an earlier index lies beneath.
  EXPECT_LT(window.children().indexOf(shadow), window.children().indexOf(card));

  const QColor page = frame.pixelColor(5, 5);
  // The card spans y = 60 to 159, so this point is a few pixels below it and (5, 5) is far from
  // it.
  const QColor below = frame.pixelColor(200, 165);  // just under the card's bottom edge
  EXPECT_LT(below.lightness(), page.lightness());
  label->setText("new content");  // a change inside the card does not blur again
  window.grab();
  EXPECT_EQ(shadow->renderings(), 1);
  card->resize(220, 100);
  window.grab();
  // Another size needs another blurred picture; the change of text before it did not.
  EXPECT_EQ(shadow->renderings(), 2);

  card->hide();
  EXPECT_FALSE(shadow->isVisible());
  delete card;
  // The shadow is not a child of the card, so it does not go with it by itself. Running the loop
  // lets a deferred deletion take place.
  drainEvents();
  EXPECT_EQ(window.findChild<CardShadow*>(), nullptr);
}

TEST_F(ElementsTest, GlassCardTapRunsItsAction) {
  int taps = 0;
  auto* card = new GlassCard(new QLabel("tap me"), {20, 20, 20, 20}, 24, &window);
  card->resize(200, 100);
  card->show();
  // Without an action a click must do nothing, and it must not be kept for an action set later.
  QTest::mouseClick(card, Qt::LeftButton);
  EXPECT_EQ(taps, 0);
  card->setOnTap([&] { ++taps; });
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 50));
  EXPECT_EQ(taps, 1);
}

TEST_F(ElementsTest, PillGlidesToANewColourAndSize) {
  auto* pill = new Pill("wifi", "Wi-Fi", std::nullopt, &window);
  pill->show();
  EXPECT_EQ(pill->shownColor(), Theme::of(&window).mutedText()) << "muted by default";
  const QSize small = pill->sizeHint();
  pill->setLabel("Ethernet connection");
  pill->setColor(QColor(Qt::blue));
  // Read right after the change, before the loop has run. The hint has to grow along with the
  // animation, or the layout around the pill would jump.
  EXPECT_EQ(pill->sizeHint(), small) << "the change starts from the old size";
  ASSERT_TRUE(runUntil([&] { return pill->shownColor() == QColor(Qt::blue); }, Pill::kChangeMs + 500));
  EXPECT_GT(pill->sizeHint().width(), small.width());
}

TEST_F(ElementsTest, SectionTitleIsUpperCaseWithItsMargins) {
  SectionTitle title("Data usage");
  EXPECT_EQ(title.text(), "DATA USAGE");
  // The margins count as part of the height, with room for the text on top of them.
  EXPECT_GT(title.sizeHint().height(), SectionTitle::kMargins.top() + SectionTitle::kMargins.bottom());
}

TEST_F(ElementsTest, StatTileShrinksItsValueAndCutsItsLabel) {
  auto* tile = new StatTile("gauge", Qt::red, "123.45 Mbps", "Average download speed", &window);
  // At its natural size nothing has to give way. At a width of 60 the value is scaled down so that
  // it stays whole, while the label keeps its size and ends in an ellipsis.
  tile->resize(tile->sizeHint());
  EXPECT_DOUBLE_EQ(tile->valueScale(), 1.0);
  EXPECT_EQ(tile->shownLabel(), "Average download speed");
  tile->resize(60, tile->sizeHint().height());
  EXPECT_LT(tile->valueScale(), 1.0);
  EXPECT_TRUE(tile->shownLabel().endsWith(QChar(0x2026)));
}

}  // namespace
