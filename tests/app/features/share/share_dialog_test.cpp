/*
 * Opens the share dialog from a button on a themed page, clicks its share button and checks what
 * reaches the fake host and what the user is told. Page sets up the window, opens the dialog and
 * reads the message currently shown. The host is scripted before the click, and because its answer
 * arrives through the event loop, the tests wait with runUntil before they check.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "app/core/share.h"
#include "app/core/theme/theme.h"
#include "app/data/speed_test_result.h"
#include "app/elements/action_button.h"
#include "app/elements/app_message.h"
#include "app/features/share/share_dialog.h"
#include "tests/app/core/fake_host.h"

using engine::Map;
using engine::Value;

namespace {

// Fixed values keep the shared name predictable: 5 March 2025 at 14:05 becomes "Speed test 5 Mar
// 2025 14.05".
SpeedTestResult result() {
  SpeedTestResult r;
  r.id = 3;
  r.time = QDateTime(QDate(2025, 3, 5), QTime(14, 5));
  r.download = 245.3;
  r.upload = 48.1;
  r.ping = 12;
  r.jitter = 2.2;
  r.net = "wifi";
  return r;
}

// A themed App root with a button to share from.
struct Page {
  QWidget root;
  QPushButton* from = new QPushButton("Share result", &root);
  Page() {
    applyTheme(&root, buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::dark));
    root.resize(900, 900);
    from->setGeometry(20, 20, 120, 30);
    root.show();
  }
  // The dialog is not returned by the call that shows it, so it is looked up through the root it
  // belongs to.
  ShareImageDialog* open() {
    showShareResult(from, result(), TestUnit::mbps);
    return ShareImageDialog::current(&root);
  }
  // An empty string means that no message is showing.
  QString message() const {
    const AppMessage* shown = AppMessage::current(&root);
    return shown ? shown->text() : QString();
  }
};

}  // namespace

TEST(ShareDialog, ASharedCardGoesToTheHostAsAPngAndTheDialogCloses) {
  FakeHost host;
  host.reply("shareImage", true);
  Page page;
  // The dialog deletes itself on closing, so a QPointer is held: it turns null at that moment, and
  // the tests use this as the sign of closing.
  QPointer<ShareImageDialog> dialog = page.open();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->accessibleName(), "Share your result");
  EXPECT_EQ(dialog->preview()->size(), ShareImageDialog::previewSize(900));
  // Taken before the click, since the button is gone with the dialog by the time the anchor is
  // compared.
  const QRectF anchor = *windowRect(dialog->shareButton());

  dialog->shareButton()->click();
  ASSERT_TRUE(runUntil([&] { return dialog.isNull(); }));
  ASSERT_EQ(host.calls.size(), 1u);
  const Value& args = host.calls[0].arguments;
  const engine::Bytes& bytes = *args["png"].asBytes();
  const QImage png = QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  // The image has the preview's 4:5 shape: 1080 / 1350 = 0.8.
  EXPECT_EQ(png.size(), QSize(1080, 1350));
  EXPECT_EQ(args["name"], Value("Speed test 5 Mar 2025 14.05"));
  EXPECT_EQ(args["text"], Value("Test yours: https://tavelin.app"));
  EXPECT_EQ(args["title"], Value("Share your result"));
  EXPECT_EQ(args["anchor"], Value(engine::List{anchor.x(), anchor.y(), anchor.width(), anchor.height()}));
  EXPECT_EQ(page.message(), "");
}

TEST(ShareDialog, ARefusedOrBrokenShareKeepsTheDialogOpenWithAMessage) {
  enum class Host { refuses, fails, cardGone };
  for (Host mode : {Host::refuses, Host::fails, Host::cardGone}) {
    SCOPED_TRACE(int(mode));
    FakeHost host;
    // With the card gone the host is set to accept, so the failure can come only from the missing
    // card, and no call reaches the host.
    if (mode == Host::fails)
      host.fail("shareImage");
    else
      host.reply("shareImage", mode != Host::refuses);
    Page page;
    QPointer<ShareImageDialog> dialog = page.open();
    if (mode == Host::cardGone) delete dialog->card();
    dialog->shareButton()->click();
    ASSERT_TRUE(runUntil([&] { return page.message() == ShareImageDialog::kFailure; }));
    EXPECT_TRUE(dialog);
    EXPECT_FALSE(dialog->busyAction());
    EXPECT_TRUE(dialog->shareButton()->isEnabled());
    EXPECT_EQ(host.calls.size(), mode == Host::cardGone ? 0u : 1u);
  }
}

TEST(ShareDialog, RunsOneShareAtATimeAndAClosedDialogIsLeftAlone) {
  FakeHost host;
  std::optional<engine::MethodResult> pending;
  // Keeps the reply object instead of answering, which holds the share in flight for as long as
  // the test needs.
  host.answers["shareImage"] = [&](const Value&, const engine::MethodResult& r) { pending = r; };
  Page page;
  QPointer<ShareImageDialog> dialog = page.open();
  dialog->shareButton()->click();
  ASSERT_TRUE(runUntil([&] { return pending.has_value(); }));
  EXPECT_EQ(dialog->busyAction(), "share");
  EXPECT_TRUE(dialog->shareButton()->isBusy());
  EXPECT_FALSE(dialog->shareButton()->isEnabled());
  dialog->shareButton()->click();

  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(runUntil([&] { return dialog.isNull(); }));
  // In an open dialog a refusal brings up the failure message; here it arrives after the dialog
  // has closed.
  pending->success(false);
  drainEvents();
  EXPECT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(page.message(), "") << "a closed dialog says nothing";
}

TEST(ShareDialog, ThePreviewKeepsTheCardsShapeInsideTheWindow) {
  struct Case {
    int windowHeight;
    QSize preview;
  };
  // Each size is 0.8 times as wide as it is high: 160 / 200, 320 / 400 and 360 / 450.
  for (const Case& c : {Case{300, {160, 200}}, Case{620, {320, 400}}, Case{1200, {360, 450}}})
    EXPECT_EQ(ShareImageDialog::previewSize(c.windowHeight), c.preview) << c.windowHeight;
}
