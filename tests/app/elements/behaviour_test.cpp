/*
 * Checks elements whose behaviour depends on time, input or space: a fading content switcher,
 * animation that stops in the background, a press target and text that shrinks to fit. Each test
 * builds its widgets inside a shown, themed window and drives them by setters, synthetic events or
 * resizing. Where something moves, the event loop has to run before the result is read.
 */
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/ambient_motion.h"
#include "app/elements/bouncing_arrow.h"
#include "app/elements/press_target.h"
#include "app/elements/value_switcher.h"
#include "app/elements/word_wrap_text.h"
#include "tests/support/event_loop.h"

namespace {

class BehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::dark));
    window.show();
  }
  // Reduced motion is a process-wide setting, and some tests end with it on. Without the reset the
  // next test would see no animation.
  void TearDown() override { FramePacing::setReducedMotion(false); }

  QWidget window;
};

TEST_F(BehaviourTest, ValueSwitcherFadesOnlyForANewValue) {
  auto* switcher = new ValueSwitcher(200, &window);
  switcher->show();
  EXPECT_TRUE(switcher->setContent(QString("This week"), new QLabel("A")));
  EXPECT_FALSE(switcher->isFading()) << "the first content shows at once";
  // A QPointer becomes null when its label is destroyed, which makes the disposal visible. The
  // value decides, not the widget: an equal value keeps the old content even though a different
  // label is offered.
  QPointer<QLabel> offered = new QLabel("B");
  EXPECT_FALSE(switcher->setContent(QString("This week"), offered));
  EXPECT_FALSE(switcher->isFading());
  EXPECT_TRUE(offered.isNull()) << "the equal value's content is discarded";
  EXPECT_EQ(static_cast<QLabel*>(switcher->content())->text(), "A");

  EXPECT_TRUE(switcher->setContent(QString("Last week"), new QLabel("C")));
  EXPECT_TRUE(switcher->isFading());
  ASSERT_TRUE(runUntil([&] { return !switcher->isFading(); }));
  EXPECT_EQ(static_cast<QLabel*>(switcher->content())->text(), "C");
  // An effect left behind after the fade would keep sending the content through an offscreen
  // drawing.
  EXPECT_EQ(switcher->content()->graphicsEffect(), nullptr);

  FramePacing::setReducedMotion(true);
  switcher->setContent(QString("Today"), new QLabel("D"));
  EXPECT_FALSE(switcher->isFading());
}

TEST_F(BehaviourTest, AmbientMotionStopsAnimationsInTheBackgroundAndRestartsThem) {
  auto* arrow = new BouncingArrow("arrow-up", Qt::cyan);
  auto* ambient = new AmbientMotion(arrow, &window);
  ambient->show();
  EXPECT_TRUE(ambient->isMotionOn());
  arrow->setActive(true);
  ASSERT_TRUE(runUntil([&] { return arrow->phase() > 0; }));

  // The handler is called directly, so the test does not depend on the desktop really switching
  // applications.
  ambient->onApplicationState(Qt::ApplicationInactive);
  EXPECT_FALSE(ambient->isMotionOn());
  // Lets a tick that is already under way finish before the phase is noted; the 150 ms after it
  // are long enough for a running animation to move on.
  drainEvents(10);
  const double frozen = arrow->phase();
  drainEvents(150);
  EXPECT_EQ(arrow->phase(), frozen);

  ambient->onApplicationState(Qt::ApplicationActive);
  EXPECT_TRUE(runUntil([&] { return arrow->phase() != frozen; }));

  FramePacing::setReducedMotion(true);
  // Reports the active state once more so that the decision is made anew: being in front is not
  // enough while reduced motion is on.
  ambient->onApplicationState(Qt::ApplicationActive);
  EXPECT_FALSE(ambient->isMotionOn());
}

TEST_F(BehaviourTest, PressTargetPressesByPointerAndKeysAndReportsHover) {
  int presses = 0;
  std::vector<bool> hovers;
  auto* target = new PressTarget(
      new QLabel("Go"), [&] { ++presses; }, [&](bool h) { hovers.push_back(h); }, 4, &window);
  target->show();
  EXPECT_EQ(target->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(target, key);
  QTest::keyClick(target, Qt::Key_A);
  // One click and three accepted keys make four; the letter A adds none.
  EXPECT_EQ(presses, 4);

  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  // sendEvent delivers at once, so the hover calls are complete without running the loop or moving
  // the real pointer.
  QApplication::sendEvent(target, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(target, &leave);
  EXPECT_EQ(hovers, (std::vector<bool>{true, false}));

  // The ring lies the outset beyond the content and inside the target.
  const QRectF ring = target->focusRing();
  const QRect content = target->content()->geometry();
  // A stroke is centred on its rectangle, so the rectangle lies half a ring width further out than
  // the outset of 4 to keep the ring's inner edge clear of the content.
  EXPECT_NEAR(content.left() - ring.left(), 4 + PressTarget::kRingWidth / 2, 1e-9);
  EXPECT_TRUE(QRectF(target->rect()).contains(ring.adjusted(-1.25, -1.25, 1.25, 1.25)));
}

TEST_F(BehaviourTest, WordWrapTextShrinksForALongWordAndWrapsShortOnes) {
  const TextStyle style = Theme::of(&window).textTheme.titleLarge;
  auto* longWord = new WordWrapText("Internationalisation", style, Qt::AlignLeft, 0, &window);
  auto* shortWords = new WordWrapText("one two three four five six seven", style, Qt::AlignLeft, 0, &window);
  longWord->show();
  shortWords->show();
  longWord->resize(80, 40);
  shortWords->resize(80, 200);
  EXPECT_LT(longWord->textScale(), userTextScale());
  QFontMetricsF metrics(longWord->font());
  // Measured with the label's own font, which carries the reduced size.
  EXPECT_LE(metrics.horizontalAdvance("Internationalisation"), 80) << "the word fits whole";
  EXPECT_DOUBLE_EQ(shortWords->textScale(), userTextScale());

  longWord->resize(800, 40);
  EXPECT_DOUBLE_EQ(longWord->textScale(), userTextScale()) << "room again: back to the user's size";

  auto* limited = new WordWrapText("a b c", style, Qt::AlignLeft, 2, &window);
  // Line spacing can be fractional while a widget's height is whole, so two lines are rounded up
  // to avoid cutting the last one.
  EXPECT_LE(limited->maximumHeight(), int(std::ceil(QFontMetricsF(limited->font()).lineSpacing() * 2)));
}

}  // namespace
