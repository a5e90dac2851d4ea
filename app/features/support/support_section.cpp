/*
 * Builds two settings sections whose rows start mail drafts, the log page, sharing and the
 * website. Both use the same helpers for row and column layout. Reporting a bug is the longest
 * path: a dialog asks for consent, the report is collected and copied to the clipboard, and only
 * then may a mail draft open. Row callbacks are plain functions, so they spawn the coroutines
 * instead of awaiting them.
 */
#include "app/features/support/support_section.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/app_config.h"
#include "app/core/app_icons.h"
#include "app/core/app_log.h"
#include "app/core/error_hooks.h"
#include "app/core/share.h"
#include "app/elements/app_dialog.h"
#include "app/elements/app_message.h"
#include "app/elements/list_row.h"
#include "app/elements/pushed_page.h"
#include "app/elements/section_title.h"
#include "app/features/support/bug_report.h"
#include "app/features/support/log_viewer_page.h"

namespace {

ListRow* linkRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap) {
  return new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron-right"), 18), std::move(onTap));
}

// The new layout installs itself on `owner`; it is returned with the title already in place so the
// caller can add its card below.
QVBoxLayout* sectionColumn(QWidget* owner, const QString& title) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionTitle(title));
  return column;
}

}  // namespace

SupportSection::SupportSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("support-section"));
  bugRow = linkRow(QStringLiteral("bug"), tr("Report a bug"), tr("Email the developer your device info and logs"),
                   [this] { ErrorHooks::spawn(reportBug()); });
  ListRow* featureRow =
      linkRow(QStringLiteral("lightbulb"), tr("Request a feature"), tr("Email the developer your idea"),
              [this] { ErrorHooks::spawn(BugReport::openExternal(this, BugReport::featureUri())); });
  ListRow* logsRow =
      linkRow(QStringLiteral("file-text"), tr("View app logs"), tr("What would be included in a bug report"),
              [this] { PushedPage::push(this, new LogViewerPage); });
  sectionColumn(this, tr("Help & feedback"))->addWidget(rowCard({bugRow, featureRow, logsRow}));
}

// Each await can outlast this section, so the guard is checked again after the dialog and after
// the collection, before `this` is used.
QCoro::Task<> SupportSection::reportBug() {
  QPointer<SupportSection> self(this);
  // Built before the co_await: GCC 12 cannot keep a braced list's array alive across one.
  QList<DialogAction<QString>> actions;
  // The second field is the value the dialog hands back; it is compared by text below, so both
  // places must use the same words.
  actions.append({tr("Continue to email"), QStringLiteral("email"), true});
  actions.append({tr("Copy logs only"), QStringLiteral("copy")});
  actions.append({tr("Cancel"), QStringLiteral("cancel")});
  const DialogOptions options{
      nullptr, false,
      tr("This drafts an email to the developer with your app version, device details and recent app logs. The full "
         "log is copied to your clipboard so you can paste it in. Nothing is sent until you send it.")};
  const std::optional<QString> choice =
      co_await showAppDialog<QString>(this, actions, QStringLiteral("bug"), tr("Report a bug"), options);
  // An empty choice counts as cancelling. Nothing has been collected or copied at this point.
  if (!choice || *choice == QLatin1String("cancel") || !self) co_return;
  AppLog::instance().i(QStringLiteral("Bug report started (%1)").arg(*choice));
  const BugReport report = co_await BugReport::collect(this);
  // Both remaining choices copy the full log, and this happens before the guard is checked, so the
  // copy is made even if the section has gone meanwhile.
  QGuiApplication::clipboard()->setText(report.fullText());
  if (!self) co_return;
  // The count covers the two logs and not the header or headings: 120 app lines and 30 native
  // lines show as 150.
  showAppMessage(this,
                 QStringLiteral("Full log copied (%1 lines)").arg(report.appLines.size() + report.nativeLines.size()));
  // Opened last because the draft tells the user that the full log is already on the clipboard.
  if (*choice == QLatin1String("email")) co_await BugReport::openExternal(this, report.emailUri());
}

ShareDonateSection::ShareDonateSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("share-donate-section"));
  ListRow* share =
      linkRow(QStringLiteral("share"), tr("Share with friends"), tr("Send them a link to download Tavelin"), {});
  // The callback needs the row itself to pass to shareOrCopy, so the row is created with an empty
  // callback and gets the real one here.
  share->setOnTap([share] {
    AppLog::instance().i(QStringLiteral("Share app"));
    ErrorHooks::spawn(shareOrCopy(share, shareText + QString::fromLatin1(AppConfig::productWebsite)));
  });
  ListRow* donate = linkRow(
      QStringLiteral("heart"), tr("Support me"), tr("Buy the developer a coffee on the Tavelin website"), [this] {
        AppLog::instance().i(QStringLiteral("Support me (website)"));
        // If the browser can't be opened, the message appears on this section, provided it still
        // exists.
        ErrorHooks::spawn(BugReport::openExternal(this, AppConfig::websiteLink(QStringLiteral("/support/"))));
      });
  sectionColumn(this, tr("Support Tavelin"))->addWidget(rowCard({share, donate}));
}
