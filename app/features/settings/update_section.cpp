/*
 * Shows the App's identity and the state of its updates, with the one action that fits that state.
 * The constructor builds all widgets once, with the three possible actions hidden, and then lets
 * _refresh fill them. _refresh runs again when the watched UpdateChecker announces a change or the
 * palette changes; it takes texts, colours and action from the checker's status and keeps no copy
 * of that status. _placeAction separately decides whether the action sits beside or below the
 * texts, after each refresh and each resize.
 */
#include "app/features/settings/update_section.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "app/controller_scope.h"
#include "app/core/app_icons.h"
#include "app/core/error_hooks.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_logo.h"
#include "app/elements/app_message.h"
#include "app/elements/glass_card.h"
#include "app/elements/one_line_text.h"
#include "app/elements/small_button.h"
#include "app/elements/spinner.h"
#include "app/features/support/company_link.h"
#include "app/features/support/url_opener.h"

namespace {

// Built on first use and then shared by all the texts of this section.
const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

constexpr int kTile = 44;
constexpr int kLogo = 56;
// While an update is offered the card is tinted with the accent at half strength: its edge in the
// accent at 50 % and its fill washed with a fifth of that, which leaves its texts their contrast.
constexpr float kOfferEdge = 0.5f;
constexpr float kOfferWash = 0.1f;

// The status card's square behind its icon: the accent's strong fill while an update is offered, a
// faint neutral fill otherwise.
class IconTile : public QWidget {
 public:
  explicit IconTile(AppIcon* icon) {
    setFixedSize(kTile, kTile);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignCenter);
  }
  // The caller sets the icon's own colour to match; the tile changes only the square behind it.
  void setStrong(bool value) {
    strong = value;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = theme.colorScheme.onSurface;
    faint.setAlphaF(0.06f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(strong ? theme.brand.fill : faint);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
  }

 private:
  bool strong = false;
};

}  // namespace

QString timeSinceCheck(std::optional<QDateTime> last, const QDateTime& now) {
  if (!last) return QStringLiteral("never");
  const qint64 seconds = last->secsTo(now);
  // A last check that lies in the future, as after the clock was set back, gives a negative count
  // and also reads "just now".
  if (seconds < 60) return QStringLiteral("just now");
  if (seconds < 3600) return QStringLiteral("%1 min ago").arg(seconds / 60);
  // Whole units are rounded down: 7199 seconds is 1 h ago and 7200 is 2 h ago.
  if (seconds < 86400) return QStringLiteral("%1 h ago").arg(seconds / 3600);
  // Days are elapsed spans of 24 hours, not calendar dates, so "yesterday" covers 24 up to 48
  // hours.
  const qint64 days = seconds / 86400;
  if (days == 1) return QStringLiteral("yesterday");
  return QStringLiteral("%1 days ago").arg(days);
}

UpdateTexts updateTexts(const UpdateChecker& checker, const QDateTime& now) {
  const QString since = timeSinceCheck(checker.lastChecked(), now);
  switch (checker.status()) {
    case UpdateStatus::checking:
      return {QStringLiteral("Checking for updates…"), QStringLiteral("Contacting the website")};
    case UpdateStatus::available:
      return {QStringLiteral("Version %1 is available").arg(checker.latestName()),
              QStringLiteral("You have %1. Click Update to %2.")
                  .arg(checker.currentName(),
                       checker.isNative() ? QStringLiteral("install it") : QStringLiteral("open the download page"))};
    case UpdateStatus::upToDate:
      return {QStringLiteral("You’re up to date"), QStringLiteral("Checked ") + since};
    case UpdateStatus::error:
      return {QStringLiteral("Update check unavailable"),
              QStringLiteral("Will retry automatically · last checked ") + since};
    // These two have no text of their own and fall through to the neutral invitation after the
    // switch.
    case UpdateStatus::idle:
    case UpdateStatus::installing:
      break;
  }
  // Before the first check `since` is "never", which makes this end in "last never".
  return {QStringLiteral("Check for updates"), QStringLiteral("Checked automatically once a week · last ") + since};
}

UpdateSection::UpdateSection(QWidget* parent)
    : QWidget(parent),
      versionLine(wrappingText({}, types().bodySmall, QPalette::PlaceholderText)),
      iconTile(nullptr),
      icon(new AppIcon(QStringLiteral("refresh"), 22)),
      title(new OneLineText({}, types().titleSmall.withWeight(QFont::Bold))),
      subtitle(wrappingText({}, types().bodySmall, QPalette::PlaceholderText)),
      checkButton(new SmallButton(SmallButton::Kind::text, tr("Check now"))),
      updateButton(new SmallButton(SmallButton::Kind::filled, tr("Update"))),
      spinner(new Spinner(22, tr("Checking for updates"))) {
  setObjectName(QStringLiteral("update-section"));
  // The App's own card: logo, name, version and maker.
  auto* about = new QWidget;
  auto* aboutRow = new QHBoxLayout(about);
  aboutRow->setContentsMargins(0, 0, 0, 0);
  aboutRow->setSpacing(16);
  auto* logo = new AppLogo(kLogo);
  logo->setAccessibleName(tr("Tavelin logo"));
  aboutRow->addWidget(logo, 0, Qt::AlignVCenter);
  auto* aboutTexts = new QVBoxLayout;
  aboutTexts->setSpacing(2);
  aboutTexts->addWidget(new OneLineText(QStringLiteral("Tavelin"), types().titleLarge.withWeight(QFont::Bold)));
  aboutTexts->addWidget(versionLine);
  auto* maker = new QHBoxLayout;
  maker->setSpacing(0);
  maker->addWidget(new OneLineText(tr("Developed by "), types().bodySmall, QPalette::PlaceholderText));
  maker->addWidget(new CompanyLink);
  maker->addStretch();
  aboutTexts->addLayout(maker);
  aboutRow->addLayout(aboutTexts, 1);

  // Kept a second time as a plain QWidget pointer, because the header can't name a class that
  // lives in this file's unnamed namespace.
  auto* tile = new IconTile(icon);
  iconTile = tile;
  auto* status = new QWidget;
  statusLayout = new QBoxLayout(QBoxLayout::LeftToRight, status);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  statusLayout->setSpacing(14);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  head->addWidget(tile, 0, Qt::AlignTop);
  head->addLayout(texts, 1);
  statusLayout->addLayout(head, 1);
  // All three share the same place in the row. They start hidden, and _refresh shows one at a
  // time; without the explicit hide, Qt would show them all together with the card.
  for (QWidget* action : {checkButton, updateButton, spinner}) {
    statusLayout->addWidget(action, 0, Qt::AlignRight | Qt::AlignVCenter);
    action->hide();
  }
  statusCard = new GlassCard(status, {16, 16, 16, 16}, 20);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new GlassCard(about, {16, 16, 16, 16}, 20));
  column->addWidget(statusCard);

  // Set up after the widgets exist, since _refresh writes to nearly all of them. The reference is
  // also captured by the click handler below, so the checker has to outlive this section's
  // connections.
  UpdateChecker& checker = watch<UpdateChecker>(this, [this] { _refresh(); });
  // The member is a plain QWidget pointer, so the cast relies on SmallButton being a QPushButton.
  // The handler can't wait for the check; its progress comes back through the checker's
  // announcements.
  connect(static_cast<QPushButton*>(checkButton), &QPushButton::clicked, this,
          [&checker] { ErrorHooks::spawn(checker.check()); });
  connect(static_cast<QPushButton*>(updateButton), &QPushButton::clicked, this,
          [this] { ErrorHooks::spawn(_update()); });
  // Draws the present state at once, without waiting for the first announcement.
  _refresh();
}

QString UpdateSection::titleText() const { return title->text(); }
QString UpdateSection::subtitleText() const { return subtitle->text(); }

// Sets everything that depends on the checker or the theme in one pass, so it can be called at any
// time once the constructor has built the widgets.
void UpdateSection::_refresh() {
  const UpdateChecker& checker = read<UpdateChecker>(this);
  const Theme& theme = Theme::of(this);
  // The version can still be empty here; an ellipsis holds its place until a later refresh.
  const QString version = checker.currentVersion().isEmpty() ? QStringLiteral("…") : checker.currentVersion();
  versionLine->setText(tr("Version ") + version);
  // The age of the last check is measured now and stays as written until the next refresh.
  const UpdateTexts texts = updateTexts(checker, QDateTime::currentDateTime());
  title->setText(texts.title);
  subtitle->setText(texts.subtitle);
  statusCard->setAccessibleName(texts.title);
  const bool available = checker.status() == UpdateStatus::available;
  icon->setName(available ? QStringLiteral("download") : QStringLiteral("refresh"));
  icon->setColor(available ? theme.brand.onFill : theme.mutedText());
  // The cast holds because the constructor stores nothing but an IconTile in this member.
  static_cast<IconTile*>(iconTile)->setStrong(available);
  QColor edge = theme.brand.accent, wash = theme.brand.accent;
  edge.setAlphaF(kOfferEdge);
  wash.setAlphaF(kOfferWash);
  // Edge and tint are passed on each refresh, as nullopt when nothing is offered, rather than left
  // as an earlier offer set them.
  statusCard->setBorderColor(available ? std::optional<QColor>(edge) : std::nullopt);
  statusCard->setTint(available ? std::optional<QColor>(wash) : std::nullopt);
  // Apart from checking and available, every status shows the "Check now" button, including error
  // and installing.
  QWidget* action = checker.status() == UpdateStatus::checking ? spinner : available ? updateButton : checkButton;
  // Swapping only on a real change leaves keyboard focus alone when a refresh alters just the
  // texts.
  if (action != shownAction) {
    // Read before hiding, because Qt takes the focus away from a widget that is hidden.
    const bool hadFocus = shownAction && shownAction->hasFocus();
    if (shownAction) shownAction->hide();
    shownAction = action;
    shownAction->show();
    // Passes the focus on to the new action, so that a keyboard user keeps their place, unless
    // that widget accepts none.
    if (hadFocus && shownAction->focusPolicy() != Qt::NoFocus) shownAction->setFocus();
  }
  _placeAction();
}

void UpdateSection::_placeAction() {
  // The limit grows with the user's text size: at a factor of 1.5 the action moves below on cards
  // narrower than 390. A width equal to the limit still keeps it beside the texts.
  const bool narrow = width() < kNarrowCard * textScaleFactor(userTextScale());
  // Runs on each resize, so it leaves the layout untouched when both the flag and the actual
  // direction are already right.
  if (narrow == below && statusLayout->direction() == (below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
    return;
  below = narrow;
  statusLayout->setDirection(below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void UpdateSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeAction();
}

void UpdateSection::changeEvent(QEvent* event) {
  // The icon, tint and edge colours were worked out from the old theme and set explicitly, so they
  // must be computed again.
  if (event->type() == QEvent::PaletteChange) _refresh();
  QWidget::changeEvent(event);
}

QCoro::Task<> UpdateSection::_update() {
  // The section may be destroyed while the coroutine is suspended; the QPointer then turns null,
  // whereas `this` would dangle.
  QPointer<UpdateSection> self(this);
  const std::optional<QUrl> url = co_await read<UpdateChecker>(this).startUpdate();
  // No address means there is no page to open, so nothing more is done.
  if (!url || !self) co_return;
  // The address is held by the coroutine itself, so opening it needs nothing from the section.
  // `self` is tested again after this second wait, before it serves as the message's parent.
  if (!co_await openWithDesktop(*url) && self) showAppMessage(self, QStringLiteral("Couldn’t open the browser"));
}
