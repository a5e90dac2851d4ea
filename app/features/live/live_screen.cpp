/*
 * Shows the live figures in one column or two and passes the user's actions to the controllers.
 * The cards are built once; _arrange moves them into a fresh page whenever the width calls for the
 * other layout. Controller notices, a new theme and unmuting all go through _onChange to _refresh,
 * which reads the controllers anew and sets the cards from them, so no figures are stored here.
 * Clicks and pulls start coroutines on the controllers, whose notices bring the results back the
 * same way.
 */
#include "app/features/live/live_screen.h"

#include <algorithm>
#include <cmath>

#include <QDynamicPropertyChangeEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/controller_scope.h"
#include "app/core/error_hooks.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/pill.h"
#include "app/elements/section_title.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/live/live_controller.h"
#include "app/features/live/live_controls.h"
#include "app/features/live/live_screen_parts.h"
#include "app/features/live/plan_card.h"

namespace {

QVBoxLayout* column(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(LiveScreen::kSectionGap);
  return layout;
}

}  // namespace

LiveScreen::LiveScreen(QWidget* parent)
    : QWidget(parent),
      scroll(new QScrollArea(this)),
      header(new QWidget(this)),
      pill(new Pill(networkIcon({}), networkLabel({}))),
      refreshButton(new RefreshButton),
      hero(new HeroCard(this)),
      todayHeading(new SectionTitle(tr("Today"), this)),
      sessionHeading(new SectionTitle(tr("This session"), this)),
      hotspotTile(new UsageTile(QStringLiteral("broadcast"), tr("Hotspot"), this)),
      wifiTile(new UsageTile(QStringLiteral("wifi"), tr("Wi\u2011Fi & Ethernet"), this)),
      session(new SessionCard(this)),
      meter(new MeterCard(this)),
      todayCard(new TodayTotal(this)),
      planCard(new PlanCard(this)) {
  setObjectName(QStringLiteral("live-page"));
  pill->setObjectName(QStringLiteral("live-network"));
  refreshButton->setObjectName(QStringLiteral("live-refresh"));
  hero->setObjectName(QStringLiteral("live-hero"));
  hotspotTile->setObjectName(QStringLiteral("live-hotspot"));
  wifiTile->setObjectName(QStringLiteral("live-wifi"));
  session->setObjectName(QStringLiteral("live-session"));
  meter->setObjectName(QStringLiteral("live-meter"));
  todayCard->setObjectName(QStringLiteral("live-today"));
  planCard->setObjectName(QStringLiteral("live-plan"));

  // Every piece takes its width from its row or column alone, whatever its content asks for, so
  // tiles share a row equally and the columns keep their 7 : 4.
  for (QWidget* piece : _pieces()) piece->setSizePolicy(QSizePolicy::Ignored, piece->sizePolicy().verticalPolicy());

  // The pill and the button were made without a parent; this row gives them to `header`, and they
  // move with it from page to page.
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(12);
  headerRow->addWidget(new WordWrapText(tr("Live Meter"), Theme::of(this).textTheme.headlineSmall), 1);
  headerRow->addWidget(refreshButton);
  headerRow->addWidget(pill);

  scroll->setFrameShape(QFrame::NoFrame);
  // The page takes the viewport's width, so the columns follow a resize and no sideways scrolling
  // is needed.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Wheel events reach the viewport, not this widget, so the pull in eventFilter has to be caught
  // there.
  scroll->viewport()->installEventFilter(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  watch<LiveController>(this, [this] { _onChange(); });
  watch<SettingsController>(this, [this] { _onChange(); });
  connect(meter, &MeterCard::toggledByUser, this, [this](bool on) { ErrorHooks::spawn(_setMeter(on)); });
  connect(refreshButton, &QAbstractButton::clicked, this, [this] { ErrorHooks::spawn(_refreshUsage()); });
  _arrange(_fitsWide());
}

// A roomy layout that is not wide still gets two columns if the width inside the page padding
// suffices: 900 px with 20 px on either side is judged as 860.
bool LiveScreen::_fitsWide() const {
  if (isWideLayout(this)) return true;
  const QMargins padding = pagePadding(this);
  return isRoomyLayout(this) && fitsTwoColumns(width() - padding.left() - padding.right());
}

int LiveScreen::graphHeight() const {
  if (!wide) return kNarrowGraphHeight;
  // Measured against the whole window, not this widget, then held between the two limits, so a
  // very low or very tall window still gets a usable graph.
  const int share = int(std::lround(kWideGraphShare * window()->height()));
  return std::clamp(share, kWideGraphMin, kWideGraphMax);
}

void LiveScreen::_arrange(bool wideLayout) {
  // The entrance was started on the old sections, which are about to change parent.
  entrance.stop();
  wide = wideLayout;
  // The pieces outlive the page that holds them: they leave it before it goes, and those the new
  // page leaves out stay hidden.
  for (QWidget* piece : _pieces()) {
    piece->setParent(this);
    // On the first call the pieces already belong to the screen and setParent does nothing. The
    // explicit hide also keeps a left-out piece from appearing when its parent is shown.
    piece->hide();
  }
  auto* page = new QWidget;
  // Set before the sections are built, because both builders add to `pageLayout`.
  pageLayout = column(page);
  sections = wide ? _wideSections() : _narrowSections();
  for (QWidget* section : std::as_const(sections)) section->show();
  // Handed over once its layout is filled, as QScrollArea requires. The scroll area owns the page
  // and deletes the previous one here.
  scroll->setWidget(page);
  // setWidget switches the background fill on, so it can be switched off only afterwards.
  page->setAutoFillBackground(false);
  refreshButton->setVisible(!wide);
  hero->setGraphHeight(graphHeight());
  pageLayout->setContentsMargins(pagePadding(this));
  // Has to follow the loop that shows all sections: it hides the hotspot tile and the plan card
  // again when they have nothing to show.
  _refresh();
}

// A new card placed on the page belongs in this list: one that is missing would stay in the old
// page and be deleted with it at the next change of layout.
QList<QWidget*> LiveScreen::_pieces() const {
  return {header, hero, todayHeading, sessionHeading, hotspotTile, wifiTile, session, meter, todayCard, planCard};
}

// Rows and columns are plain layouts, not widgets, so that no container clips a card's shadow.
QList<QWidget*> LiveScreen::_narrowSections() {
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(kTileGap);
  // Equal stretch halves the row; while the hotspot tile is hidden, the other takes the full
  // width.
  tiles->addWidget(hotspotTile, 1);
  tiles->addWidget(wifiTile, 1);
  pageLayout->addWidget(header);
  pageLayout->addWidget(hero);
  pageLayout->addWidget(todayHeading);
  pageLayout->addLayout(tiles);
  pageLayout->addWidget(planCard);
  pageLayout->addWidget(sessionHeading);
  pageLayout->addWidget(session);
  pageLayout->addWidget(meter);
  pageLayout->addStretch();
  // `todayCard` is left out and so stays a hidden child of the screen. The order, top to bottom,
  // is the one handed to the entrance.
  return {header, hero, todayHeading, hotspotTile, wifiTile, planCard, sessionHeading, session, meter};
}

QList<QWidget*> LiveScreen::_wideSections() {
  const QList<QWidget*> left{hero, sessionHeading, session, meter};
  const QList<QWidget*> right{todayCard, planCard, hotspotTile, wifiTile};
  auto stack = [](const QList<QWidget*>& pieces) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(kSectionGap);
    // Aligned to the top, a card keeps its own height instead of sharing the column's spare room.
    for (QWidget* piece : pieces) layout->addWidget(piece, 0, Qt::AlignTop);
    layout->addStretch();
    return layout;
  };
  auto* columns = new QHBoxLayout;
  columns->setSpacing(kColumnGap);
  // The stretch factors share out the width, as the pieces ask for none: at 7 : 4, 1100 px beside
  // the gap become 700 and 400.
  columns->addLayout(stack(left), kLeftColumn);
  columns->addLayout(stack(right), kRightColumn);
  pageLayout->addWidget(header);
  pageLayout->addLayout(columns);
  pageLayout->addStretch();
  return QList<QWidget*>{header} + left + right;
}

void LiveScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // _arrange sets margins and graph height itself, so nothing is left to do after it. Within the
  // same layout the page is kept and only those two are adjusted.
  if (_fitsWide() != wide) {
    _arrange(!wide);
    return;
  }
  pageLayout->setContentsMargins(pagePadding(this));
  hero->setGraphHeight(graphHeight());
}

void LiveScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (entered) return;
  // Set even with reduced motion, so the entrance has its one chance at the first show and never
  // plays later.
  entered = true;
  if (!FramePacing::reducedMotion()) entrance.play(sections);
}

bool LiveScreen::event(QEvent* event) {
  // Muting and unmuting both arrive here; _onChange ignores the first, as the screen then counts
  // as muted.
  if (event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == FramePacing::kMutedProperty) {
    _onChange();  // unmuted: catch up with everything missed meanwhile
  } else if (event->type() == QEvent::PaletteChange) {
    _onChange();  // a new theme: colours follow
  }
  return QWidget::event(event);
}

// A desktop has no pull gesture; turning the wheel on past the top of the narrow list stands in for it.
bool LiveScreen::eventFilter(QObject* watched, QEvent* event) {
  // The filter returns false on all paths, so the scroll area still handles the wheel itself.
  if (watched != scroll->viewport() || event->type() != QEvent::Wheel || wide) return false;
  const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
  // Read before the scroll area moves, so the notch that brings the list to the top does not count
  // towards the pull.
  const bool atTop = scroll->verticalScrollBar()->value() == scroll->verticalScrollBar()->minimum();
  // Adds up upward turns: two notches of 120 make 240, and a turn down, or one away from the top,
  // starts again from 0.
  pulled = atTop && dy > 0 ? pulled + dy : 0;
  if (pulled >= kPullToRefresh && !refreshButton->isSpinning()) {
    pulled = 0;
    ErrorHooks::spawn(_refreshUsage());
  }
  return false;
}

void LiveScreen::_onChange() {
  // Notices that come while muted are dropped, not queued; one refresh after unmuting makes up for
  // them, since it reads the current state.
  if (!FramePacing::isSubtreeMuted(this)) _refresh();
}

void LiveScreen::_refresh() {
  const LiveController& live = read<LiveController>(this);
  const SettingsController& settings = read<SettingsController>(this);
  const Theme& theme = Theme::of(this);
  const bool bits = settings.meterBits();

  // Icon and label are touched only when the network's label differs, not on each sample.
  if (pill->label() != networkLabel(live.net())) {
    pill->setIcon(networkIcon(live.net()));
    pill->setLabel(networkLabel(live.net()));
  }
  pill->setColor(live.net() == QLatin1String("none") ? std::optional<QColor>(theme.colorScheme.error) : std::nullopt);
  hero->showValues(live, bits);

  const DailyUsage& today = live.today();
  hotspotTile->setVisible(live.showMobile());
  hotspotTile->setBytes(double(today.mobileRx), double(today.mobileTx), theme.brand.accentText);
  wifiTile->setBytes(double(today.wifiRx), double(today.wifiTx), theme.brand.uploadText);
  // In the narrow layout this card is in no layout, so showing it would lay it over the page.
  todayCard->setVisible(wide);
  todayCard->setTotal(double(today.total()));
  planCard->setVisible(live.plan().active());
  if (live.plan().active()) planCard->showPlan(live.plan(), QDate::currentDate());
  session->showValues(live, bits);
  // The switch follows the stored setting, not the last click.
  meter->setOn(settings.meterEnabled());
}

QCoro::Task<> LiveScreen::_setMeter(bool on) {
  // Both controllers are looked up before the first await, since the screen may be gone when the
  // coroutine resumes; nothing after it uses `this`. The setting is awaited first, so the usage
  // fetched next comes after the change.
  SettingsController& settings = read<SettingsController>(this);
  LiveController& live = read<LiveController>(this);
  co_await settings.setMeterEnabled(on);
  co_await live.refreshUsage();
}

QCoro::Task<> LiveScreen::_refreshUsage() {
  // The button can be deleted with the screen while the fetch runs; the QPointer then reads null
  // and the spinning is left alone.
  QPointer<RefreshButton> button = refreshButton;
  LiveController& live = read<LiveController>(this);
  button->setSpinning(true);
  co_await live.refreshUsage();
  if (button) button->setSpinning(false);
}
