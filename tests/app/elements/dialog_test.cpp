/*
 * Opens dialogs over a themed window and checks what their tasks return for each way of closing
 * them. A dialog is a coroutine that ends when its frame closes, so a test starts the task, waits
 * for the frame, acts on it and runs the event loop until the result arrives. The fixture's drive
 * method does this and also waits for the frame to disappear, which lets a test open the next
 * dialog over the same window. The last test closes the window itself and therefore does these
 * steps by hand.
 */
#include "app/elements/app_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/theme/theme.h"
#include "tests/support/await_task.h"

namespace {

// A themed window the dialogs open over.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(480, 640);
    applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::dark));
    field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    // Keyboard focus takes effect only in an active window, and the tests send keys to the focused
    // widget and expect the field to regain focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
  }

  // Gives null while no dialog is open. It looks up any one frame, so the tests open one dialog at
  // a time.
  DialogFrame* frame() const { return window.findChild<DialogFrame*>(); }

  // Starts `task`, waits for its frame to open, runs `act` on it and returns the task's result.
  template <typename T>
  T drive(QCoro::Task<T> task, const std::function<void(DialogFrame*)>& act) {
    auto outcome = std::make_shared<std::optional<T>>();
    // The lambda captures nothing on purpose. A coroutine keeps its parameters in its own frame,
    // but captures stay in the lambda object, which is gone once this method returns. The shared
    // pointer likewise keeps the result's storage alive for a task that ends late.
    auto capture = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
      *out = co_await std::move(t);
    };
    capture(std::move(task), outcome);
    // Finding the frame is not enough: a click or key needs the buttons to be visible.
    EXPECT_TRUE(runUntil([&] { return frame() && frame()->actionButtons().first()->isVisible(); }));
    act(frame());
    EXPECT_TRUE(runUntil([&] { return outcome->has_value(); }));
    EXPECT_TRUE(runUntil([&] { return frame() == nullptr; })) << "the frame removes itself once closed";
    // The expectations above do not stop the method, so if no result came, value() throws and the
    // test fails instead of going on with a made-up answer.
    return outcome->value();
  }

  QCoro::Task<bool> confirm(bool destructive = false) {
    return showConfirmDialog(field, "Delete", "trash", "All results go.", "Clear history?", destructive);
  }

  QWidget window;
  QLineEdit* field = nullptr;
};

TEST_F(DialogTest, ConfirmIsTrueOnlyForTheConfirmAction) {
  struct Case {
    const char* name;
    std::function<void(DialogFrame*)> act;
    bool expected;
  };
  // Button 0 confirms and button 1 cancels, and the focus starts on the first. With two buttons
  // one Tab reaches cancel and a second one returns to confirm. The point (3, 3) lies in the
  // margin around the card.
  const Case cases[] = {
      {"confirm pressed", [](DialogFrame* f) { f->actionButtons()[0]->click(); }, true},
      {"cancel pressed", [](DialogFrame* f) { f->actionButtons()[1]->click(); }, false},
      {"escape", [](DialogFrame* f) { QTest::keyClick(f->focusWidget(), Qt::Key_Escape); }, false},
      {"click outside the card", [](DialogFrame* f) { QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(3, 3)); }, false},
      {"enter presses the primary action", [](DialogFrame* f) { QTest::keyClick(f->focusWidget(), Qt::Key_Return); },
       true},
      {"tab to cancel, then enter",
       [](DialogFrame* f) {
         QTest::keyClick(f->focusWidget(), Qt::Key_Tab);
         QTest::keyClick(f->focusWidget(), Qt::Key_Return);
       },
       false},
      {"tab wraps around to confirm",
       [](DialogFrame* f) {
         QTest::keyClick(f->focusWidget(), Qt::Key_Tab);
         QTest::keyClick(f->focusWidget(), Qt::Key_Tab);
         QTest::keyClick(f->focusWidget(), Qt::Key_Return);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drive(confirm(), c.act), c.expected);
  }
}

TEST_F(DialogTest, ClickInsideTheCardDoesNotDismiss) {
  const bool result = drive(confirm(), [](DialogFrame* f) {
    const QRect card = f->cardGeometry();
    // Eight pixels below the card's top edge, in the middle, is meant to hit the card itself and
    // not a button.
    QTest::mouseClick(f, Qt::LeftButton, {}, card.topLeft() + QPoint(card.width() / 2, 8));
    // Gives a mistaken dismissal time to take effect before the frame is looked up.
    drainEvents(50);
    EXPECT_NE(f->parentWidget()->findChild<DialogFrame*>(), nullptr);
    f->actionButtons()[0]->click();
  });
  EXPECT_TRUE(result);
}

TEST_F(DialogTest, AppDialogReturnsTheValueOfThePressedAction) {
  const QList<DialogAction<QString>> actions{
      {"Image", "image", true, false}, {"Text", "text", false, false}, {"Cancel", "", false, false}};
  for (int pressed = 0; pressed < 3; ++pressed) {
    const std::optional<QString> value = drive(showAppDialog(field, actions, "share", "Share"), [&](DialogFrame* f) {
      // A failed ASSERT leaves just this lambda, so the dialog then stays open and drive reports
      // the missing result.
      ASSERT_EQ(f->actionButtons().size(), 3);
      f->actionButtons()[pressed]->click();
    });
    EXPECT_EQ(value, actions[pressed].value);
  }
  // Escape picks no action, so the optional stays empty, which a caller can tell from the value of
  // a pressed action.
  const std::optional<QString> dismissed = drive(showAppDialog(field, actions, "share", "Share"), [](DialogFrame* f) {
    QTest::keyClick(f->focusWidget(), Qt::Key_Escape);
  });
  EXPECT_FALSE(dismissed.has_value());
}

TEST_F(DialogTest, CardIsAtMost400WideWithMarginsAndFocusReturnsAfterwards) {
  window.resize(1000, 700);
  drive(confirm(), [](DialogFrame* f) {
    EXPECT_EQ(f->cardGeometry().width(), DialogFrame::kMaxCardWidth);
    // QRect::right() is left + width − 1, hence the extra 1. A card 400 wide in a window of 1,000
    // has left = 300 and right = 699, and 1000 − 699 − 1 = 300.
    EXPECT_EQ(f->cardGeometry().left(), f->width() - f->cardGeometry().right() - 1) << "centred";
    for (QPushButton* b : f->actionButtons()) EXPECT_GE(b->height(), DialogFrame::kActionHeight);
    f->parentWidget()->resize(300, 700);
    drainEvents(20);
    EXPECT_EQ(f->cardGeometry().width(), 300 - 2 * DialogFrame::kSideMargin);
    f->actionButtons()[1]->click();
  });
  // drive has already waited for the frame to be removed, so the focus must be back by now.
  EXPECT_TRUE(field->hasFocus());
}

TEST_F(DialogTest, IconCircleIsLeftOutOnShortWindows) {
  struct Case {
    int height;
    bool withContent;
    bool showsCircle;
  };
  // The heights lie on both sides of the limits: 300 is the least without content and 420 with
  // content, and one pixel less drops the circle.
  for (const Case c : {Case{640, false, true}, Case{300, false, true}, Case{299, false, false}, Case{420, true, true},
                       Case{419, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.height << (c.withContent ? " with content" : ""));
    window.resize(480, c.height);
    DialogOptions options;
    if (c.withContent) options.content = new QLabel("extra");
    const QList<DialogAction<int>> actions{{"OK", 1, true, false}};
    drive(showAppDialog(field, actions, "info", "About", options), [&](DialogFrame* f) {
      EXPECT_EQ(f->showsIconCircle(), c.showsCircle);
      EXPECT_LE(f->cardGeometry().height(), c.height - 2 * DialogFrame::kVerticalMargin);
      f->actionButtons()[0]->click();
    });
  }
  // The rule divides by the user's text scale.
  EXPECT_FALSE(dialogShowsIconCircle(500, 2.0, false));
  // 600 ÷ 2 = 300 just reaches the limit, while the 500 above gives 250 and falls short.
  EXPECT_TRUE(dialogShowsIconCircle(600, 2.0, false));
}

TEST_F(DialogTest, ClosingTheWindowEndsTheDialogAsDismissed) {
  // A window of its own on the heap, so that it can be destroyed while the dialog is open.
  auto other = std::make_unique<QWidget>();
  other->resize(400, 500);
  other->show();
  auto outcome = std::make_shared<std::optional<bool>>();
  auto capture = [](QCoro::Task<bool> t, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await std::move(t);
  };
  capture(showConfirmDialog(other.get(), "OK", "info", "", "Gone?"), outcome);
  ASSERT_TRUE(runUntil([&] { return other->findChild<DialogFrame*>() != nullptr; }));
  // Destroys the window together with the frame inside it. The waiting coroutine must still be
  // resumed, or its caller would hang for good; the answer then counts as not confirmed.
  other.reset();
  ASSERT_TRUE(runUntil([&] { return outcome->has_value(); }));
  EXPECT_FALSE(outcome->value());
}

}  // namespace
