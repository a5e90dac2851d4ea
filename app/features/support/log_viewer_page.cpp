/*
 * Shows the bug report text behind a spinner until it is ready. The constructor builds both views
 * in a stacked layout, the first paint schedules the collection, and the finished report then
 * fills the text view, replaces the spinner and enables copying. The report is collected once per
 * page and kept, so later log lines do not appear and the copy button yields the same text that is
 * shown.
 */
#include "app/features/support/log_viewer_page.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/error_hooks.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_message.h"
#include "app/elements/icon_button.h"
#include "app/elements/one_line_text.h"
#include "app/elements/pushed_page.h"
#include "app/elements/spinner.h"

LogViewerPage::LogViewerPage(QWidget* parent)
    : QWidget(parent),
      back(new IconButton(QStringLiteral("arrow-left"), tr("Back"))),
      copy(new IconButton(QStringLiteral("copy"), tr("Copy"))),
      text(new QTextEdit),
      body(new QStackedLayout) {
  setObjectName(QStringLiteral("log-viewer"));
  copy->setEnabled(false);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(back);
  auto* heading = new OneLineText(tr("App logs"), appTextTheme().titleLarge.withWeight(QFont::Bold));
  heading->setAccessibleName(tr("App logs"));
  top->addWidget(heading, 1);
  top->addWidget(copy);

  text->setReadOnly(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setFrameShape(QFrame::NoFrame);
  text->setLineWrapMode(QTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setAccessibleName(tr("App logs"));
  text->viewport()->setAutoFillBackground(false);
  auto* waiting = new QWidget;
  auto* waitingLayout = new QVBoxLayout(waiting);
  waitingLayout->addWidget(new Spinner(28, tr("Collecting logs")), 0, Qt::AlignCenter);
  // A stacked layout shows the first widget added to it, so the spinner must go in before the text
  // view.
  body->addWidget(waiting);
  body->addWidget(text);

  const QMargins padding = pagePadding(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(padding.left() - 8, padding.top(), padding.right(), padding.bottom());
  column->setSpacing(12);
  column->addLayout(top);
  column->addLayout(body, 1);

  connect(back, &QAbstractButton::clicked, this, [this] {
    // The parent is looked up at click time, because the page is created before it is pushed.
    // Under any other parent the button does nothing.
    if (auto* page = qobject_cast<PushedPage*>(parentWidget())) page->pop();
  });
  connect(copy, &QAbstractButton::clicked, this, &LogViewerPage::copyLogs);
}

void LogViewerPage::paintEvent(QPaintEvent*) {
  // Paint events repeat on every redraw; the flag lets only the first one start a collection.
  if (started) return;
  started = true;
  // Collected after the first frame, so the page shows at once.
  QTimer::singleShot(0, this, [this] { ErrorHooks::spawn(_collect()); });
}

QCoro::Task<> LogViewerPage::_collect() {
  // The user can go back while the logs are being gathered, which may destroy the page. The guard
  // is checked before any member is touched after the await.
  QPointer<LogViewerPage> self(this);
  BugReport report = co_await BugReport::collect(this);
  if (!self) co_return;
  collected = std::move(report);
  text->setPlainText(collected->fullText());
  QTextCursor cursor(text->document());
  // Line spacing belongs to each text block, and setPlainText creates new blocks, so it is applied
  // afterwards to the whole document. The height is given in percent: 1.4 becomes 140.
  cursor.select(QTextCursor::Document);
  QTextBlockFormat spacing;
  spacing.setLineHeight(kLineHeight * 100, QTextBlockFormat::ProportionalHeight);
  cursor.mergeBlockFormat(spacing);
  body->setCurrentWidget(text);
  copy->setEnabled(true);
}

void LogViewerPage::copyLogs() {
  // This method is public, so it can be called while the button is still disabled; without a
  // report the clipboard is left alone.
  if (!collected) return;
  QGuiApplication::clipboard()->setText(collected->fullText());
  showAppMessage(this, QStringLiteral("Logs copied"));
}
