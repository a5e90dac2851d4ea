/*
 * Checks that sharing text goes through the host and falls back to the clipboard with a short
 * message, and that such messages replace each other, run their action once and go away in time.
 * The share tests script the fake host's answer to shareText, run the task to its end and then
 * look at the recorded call. The clipboard belongs to the whole application, so tests that check
 * it first set it to a known text, which tells an untouched clipboard from a copied one.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include "app/core/share.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_message.h"
#include "tests/app/core/fake_host.h"
#include "tests/support/await_task.h"

using engine::List;
using engine::Map;
using engine::Value;

namespace {

const QString kCopied = QStringLiteral("Link copied, paste it anywhere");

// A themed App root with a button at (30, 40), 100 × 20, to share from.
struct Page {
  // Declared before the button, which takes it as parent. As the parent it also deletes the
  // button, so the page needs no destructor.
  QWidget root;
  QPushButton* button = new QPushButton("Share", &root);
  Page() {
    applyTheme(&root, buildTheme(QColor(kDefaultAccent), Brightness::dark));
    root.resize(500, 400);
    button->setGeometry(30, 40, 100, 20);
    root.show();
  }
};

}  // namespace

TEST(ShareOrCopy, SharesThroughTheHostOrCopiesTheTextAndSaysSo) {
  // For absent nothing is scripted, so the host has no answer for the method; the other three set
  // up a reply or a failure.
  enum class Answer { shown, refused, error, absent };
  struct Row {
    const char* name;
    Answer answer;
    bool copied;
  };
  const std::vector<Row> rows{
      {"the host shows its picker", Answer::shown, false},
      {"the host refuses", Answer::refused, true},
      {"the host fails", Answer::error, true},
      {"the host does not know the method", Answer::absent, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new host for each row starts with no recorded calls and no answer left from the row
    // before.
    FakeHost host;
    if (row.answer == Answer::shown) host.reply("shareText", true);
    if (row.answer == Answer::refused) host.reply("shareText", false);
    if (row.answer == Answer::error) host.fail("shareText");
    QGuiApplication::clipboard()->setText("before");
    Page page;

    awaitTask(shareOrCopy(page.button, "Try it: https://tavelin.app"));

    // The host is asked once, even when it refuses or fails.
    ASSERT_EQ(host.calls.size(), 1u);
    // The anchor is the button's x, y, width and height within the page, sent as doubles.
    EXPECT_EQ(host.calls[0].arguments, Value(Map{{"text", "Try it: https://tavelin.app"},
                                                 {"subject", "Tavelin"},
                                                 {"title", "Share Tavelin"},
                                                 {"anchor", List{30.0, 40.0, 100.0, 20.0}}}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), row.copied ? "Try it: https://tavelin.app" : "before");
    AppMessage* message = AppMessage::current(page.button);
    // A missing message counts as an empty string, so one comparison covers both the rows that
    // copy and the row that must stay silent.
    EXPECT_EQ(message ? message->text() : QString(), row.copied ? kCopied : QString());
  }
}

TEST(ShareOrCopy, AContextWithoutABoxSendsNoAnchor) {
  FakeHost host;
  host.reply("shareText", true);
  // Never shown and never given a geometry, so there is no place on screen to point at.
  QWidget hidden;
  awaitTask(shareOrCopy(&hidden, "text"));
  ASSERT_EQ(host.calls.size(), 1u);
  // The key is left out altogether rather than sent empty.
  EXPECT_FALSE(host.calls[0].arguments.asMap()->contains("anchor"));
}

TEST(ShareOrCopy, AContextGoneBeforeTheAnswerCopiesNothing) {
  FakeHost host;
  std::optional<engine::MethodResult> pending;
  host.answers["shareText"] = [&](const Value&, const engine::MethodResult& r) { pending = r; };
  QGuiApplication::clipboard()->setText("before");
  // Held by pointer so that the page can be destroyed while the task is still waiting.
  auto page = std::make_unique<Page>();
  auto task = shareOrCopy(page->button, "text");
  ASSERT_TRUE(runUntil([&] { return pending.has_value(); }));
  page.reset();
  // A refusal would normally lead to copying, so a clipboard that still holds the old text shows
  // that the lost context was noticed after the answer.
  pending->success(false);
  awaitTask(std::move(task));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(AppMessage, ANewMessageReplacesTheShownOneAndItsActionRunsOnce) {
  Page page;
  int undone = 0;
  showAppMessage(page.button, "First");
  AppMessage* second = showAppMessage(page.button, "Test deleted", MessageAction{"Undo", [&] { ++undone; }});
  // Gives a deferred deletion of the first message the chance to run before the children are
  // counted.
  drainEvents();
  EXPECT_EQ(page.root.findChildren<AppMessage*>().size(), 1);
  EXPECT_EQ(AppMessage::current(&page.root), second);
  EXPECT_TRUE(page.root.rect().contains(second->geometry()));
  // The message sits in the lower half: its top must be below 200 on a page 400 high.
  EXPECT_GT(second->geometry().top(), page.root.height() / 2);
  second->actionButton()->click();
  // The message must outlive the first click until the event loop runs, or this line would use a
  // deleted object. The second click must not run the action again.
  second->actionButton()->click();
  EXPECT_EQ(undone, 1);
  EXPECT_EQ(AppMessage::current(&page.root), nullptr);
}

TEST(AppMessage, GoesAfterItsDuration) {
  Page page;
  showAppMessage(page.button, "Result copied", std::nullopt, std::chrono::milliseconds(30));
  // Looks for the widget itself and not just its visibility, so a message that was only hidden
  // would fail.
  EXPECT_TRUE(runUntil([&] { return page.root.findChildren<AppMessage*>().isEmpty(); }, 2000));
}
