/*
 * Builds the speed test page from one set of long-lived pieces and fills them from the controllers
 * in scope. Watched changes go through _onChange, which drops them while the page is muted, to
 * _refresh, which pushes the current values into the pieces. _arrange moves the same pieces into a
 * fresh page widget when the layout turns between wide and narrow, or when a narrow page enters or
 * leaves the failed phase, and then ends in _refresh itself. seenPhase holds the phase of the last
 * redraw, so that the done buttons are rebuilt and the page scrolls up only when the phase
 * changes.
 */
#include "app/features/speedtest/speed_test_screen.h"

#include <algorithm>
#include <cmath>

#include <QDynamicPropertyChangeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/colos.h"
#include "app/core/error_hooks.h"
#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/pill.h"
#include "app/elements/value_switcher.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/history/history_controller.h"
#include "app/features/live/live_controller.h"
#include "app/features/share/share_dialog.h"
#include "app/features/speedtest/done_parts.h"
#include "app/features/speedtest/metric_strip.h"
#include "app/features/speedtest/phase_cards.h"
#include "app/features/speedtest/recent_tests.h"
#include "app/features/speedtest/reveal.h"
#include "app/features/speedtest/rounded_action_button.h"
#include "app/features/speedtest/speed_test_launch.h"
#include "app/features/speedtest/speed_test_text.h"
#include "app/features/speedtest/test_ring.h"

namespace {

// What the bottom control holds, by phase.
enum class Bottom { nothing, cancel, footer, tryAgain };

// The three running phases share one value, so the Cancel button stays the same widget from
// latency to upload: _showBottom skips a value it already shows.
Bottom bottomFor(TestPhase phase) {
  switch (phase) {
    case TestPhase::idle:
      return Bottom::nothing;
    case TestPhase::latency:
    case TestPhase::download:
    case TestPhase::upload:
      return Bottom::cancel;
    case TestPhase::done:
      return Bottom::footer;
    case TestPhase::failed:
      break;
  }
  return Bottom::tryAgain;
}

// The stretches keep the content at its own width in the middle. The holder becomes the content's
// parent, so both are deleted together.
QWidget* centred(QWidget* content) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch();
  row->addWidget(content);
  row->addStretch();
  return holder;
}

QVBoxLayout* column(int spacing = 0) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// The pill and the server line start without a parent; the header's layouts adopt them below.
// scrollUp likewise gets its target only in the body.
SpeedTestScreen::SpeedTestScreen(QWidget* parent)
    : QWidget(parent),
      scroll(new QScrollArea(this)),
      header(new QWidget(this)),
      pill(new Pill(networkIcon({}), networkLabel({}))),
      server(new ValueSwitcher(kServerFadeMs)),
      testRing(new TestRing([this] { _start(); }, this)),
      actions(new Reveal(this)),
      bottom(new ValueSwitcher(kBottomFadeMs, this)),
      strip(new MetricStrip(this)),
      card(new PhaseCard(this)),
      recent(new RecentTests(this)),
      scrollUp(nullptr, "value") {
  setObjectName(QStringLiteral("test-page"));
  pill->setObjectName(QStringLiteral("test-network"));
  server->setObjectName(QStringLiteral("test-server"));
  bottom->setObjectName(QStringLiteral("test-bottom"));
  // An ignored width hint lets each piece shrink to the column it is given. The page cannot scroll
  // sideways, so a piece that insisted on its width would be cut off.
  for (QWidget* piece : _pieces()) piece->setSizePolicy(QSizePolicy::Ignored, piece->sizePolicy().verticalPolicy());

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(12);
  titleRow->addWidget(new WordWrapText(tr("Speed Test"), SpeedTestText::types().headlineSmall), 1);
  titleRow->addWidget(pill, 0, Qt::AlignTop);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(4);
  headerColumn->addLayout(titleRow);
  headerColumn->addWidget(server);

  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scrollUp.setTargetObject(scroll->verticalScrollBar());
  scrollUp.setDuration(kScrollUpMs);
  scrollUp.setEasingCurve(QEasingCurve::OutCubic);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  watch<SpeedTestController>(this, [this] { _onChange(); });
  watch<HistoryController>(this, [this] { _onChange(); });
  select<SettingsController>(
      this, [](const SettingsController& s) { return s.testUnit(); }, [this] { _onChange(); });
  select<LiveController>(
      this, [](const LiveController& l) { return l.net(); }, [this] { _onChange(); });
  // _arrange picks its sections by this flag, so it has to be set first.
  wide = _fitsWide();
  _arrange();
}

// Not a coroutine itself: both controllers are looked up during the call, and only the launch's
// task is handed back.
QCoro::Task<> SpeedTestScreen::start(QWidget* context) {
  return SpeedTestLaunch::start(context, read<SettingsController>(context), read<SpeedTestController>(context));
}

// The ring, "Test again" and "Try again" all end up here. Nobody awaits the task, so ErrorHooks
// takes it over.
void SpeedTestScreen::_start() { ErrorHooks::spawn(start(this)); }

// The 5/11 matches the left column's share of kLeftColumn to kRightColumn. A wide page of 1000 ×
// 800 with 48 of padding has 952 of room, so (952 - 32) × 5 / 11 = 418 wins over 460 and 544. A
// narrow one of 390 × 700 with 32 of padding has 358 of room, held to 340, and the height then
// limits the ring to 336. The floor of 180 guards only against low windows; a slim left column can
// still make the ring smaller.
double SpeedTestScreen::ringSide(bool wideLayout, double width, double height, double padding) {
  const double room = width - padding;
  if (wideLayout) return std::min({(room - kColumnGap) * 5 / 11, 460.0, std::max(180.0, 0.68 * height)});
  return std::min(std::clamp(room, 160.0, 340.0), std::max(160.0, 0.48 * height));
}

// A roomy layout counts as wide only with 560 left between the paddings: with 24 on each side, a
// width of 620 leaves 572 and fits, while 600 leaves 552 and does not.
bool SpeedTestScreen::_fitsWide() const {
  if (isWideLayout(this)) return true;
  const QMargins padding = pagePadding(this);
  return isRoomyLayout(this) && width() - padding.left() - padding.right() >= 560;
}

// Every piece, placed or not; sections holds just those that the current layout uses.
QList<QWidget*> SpeedTestScreen::_pieces() const { return {header, testRing, actions, bottom, strip, card, recent}; }

void SpeedTestScreen::_arrange() {
  entrance.stop();
  for (QWidget* piece : _pieces()) {
    // Takes the pieces out of the former page, which setWidget deletes below together with any
    // children it still has.
    piece->setParent(this);
    // A piece that the new layout leaves out, as the narrow one does with recent, stays hidden as
    // a direct child of the screen.
    piece->hide();
  }
  auto* page = new QWidget;
  pageLayout = new QVBoxLayout(page);
  pageLayout->setSpacing(0);
  // Has to be set before _refresh, which compares it with the phase on a narrow page and would
  // otherwise arrange again without end.
  arrangedFailed = read<SpeedTestController>(this).phase() == TestPhase::failed;
  if (wide)
    _wideSections();
  else
    _narrowSections();
  // Undoes the hide above for the placed pieces; _refresh then decides between recent and card.
  for (QWidget* piece : std::as_const(sections)) piece->show();
  scroll->setWidget(page);
  // Comes after setWidget, which switches the background filling on.
  page->setAutoFillBackground(false);
  pageLayout->setContentsMargins(pagePadding(this));
  _sizeRing();
  _refresh();
}

// Rows and columns are plain layouts, not widgets, so that no container clips a card's shadow.
void SpeedTestScreen::_narrowSections() {
  pageLayout->addWidget(header);
  pageLayout->addSpacing(kHeaderGapNarrow);
  pageLayout->addWidget(testRing);
  pageLayout->addWidget(actions);
  // After a failure "Try again" stands right under the ring; in the other phases the control comes
  // last, below the measurements.
  if (arrangedFailed) {
    pageLayout->addSpacing(kSectionGap);
    pageLayout->addWidget(bottom);
  }
  pageLayout->addSpacing(20);
  pageLayout->addWidget(card);
  pageLayout->addSpacing(kCardGap);
  pageLayout->addWidget(strip);
  if (!arrangedFailed) {
    pageLayout->addSpacing(kSectionGap);
    pageLayout->addWidget(bottom);
  }
  // The stretch takes up spare height, so that the pieces stay together at the top.
  pageLayout->addStretch();
  sections = {header, testRing, actions, bottom, card, strip};
}

void SpeedTestScreen::_wideSections() {
  auto* left = column();
  left->addWidget(testRing);
  left->addWidget(actions);
  left->addSpacing(kSectionGap);
  left->addWidget(bottom);
  left->addStretch();
  auto* right = column();
  right->addWidget(strip);
  right->addSpacing(kSectionGap);
  // recent and card share this place: _refresh shows one and hides the other.
  right->addWidget(recent);
  right->addWidget(card);
  right->addStretch();
  auto* columns = new QHBoxLayout;
  columns->setSpacing(kColumnGap);
  columns->addLayout(left, kLeftColumn);
  columns->addLayout(right, kRightColumn);
  pageLayout->addWidget(header);
  pageLayout->addSpacing(kHeaderGapWide);
  pageLayout->addLayout(columns);
  pageLayout->addStretch();
  sections = {header, testRing, actions, bottom, strip, recent, card};
}

// Measures the screen itself, not the scrolled page, whose height depends on the ring.
void SpeedTestScreen::_sizeRing() {
  const QMargins padding = pagePadding(this);
  testRing->setSide(int(ringSide(wide, width(), height(), padding.left() + padding.right())));
}

void SpeedTestScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_fitsWide() != wide) {
    // _arrange sets the margins and the ring's size too, so nothing is left to do after it.
    wide = !wide;
    _arrange();
    return;
  }
  pageLayout->setContentsMargins(pagePadding(this));
  _sizeRing();
}

void SpeedTestScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (entered) return;
  // Set even under reduced motion, so the entrance cannot play at a later showing if that setting
  // changes.
  entered = true;
  if (!FramePacing::reducedMotion()) {
    QList<QWidget*> shown;
    // isHidden tells whether the section itself was hidden, as _refresh does with recent or card,
    // whatever the state of its ancestors.
    for (QWidget* section : std::as_const(sections))
      if (!section->isHidden()) shown << section;
    entrance.play(shown);
  }
}

// The property also changes when the page becomes muted; _onChange checks the state again and then
// does nothing. Both events still go on to the base class.
bool SpeedTestScreen::event(QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == FramePacing::kMutedProperty) {
    _onChange();  // unmuted: catch up with everything missed meanwhile
  } else if (event->type() == QEvent::PaletteChange) {
    _onChange();  // a new theme: colours follow
  }
  return QWidget::event(event);
}

// A change that arrives while muted is not queued. That is enough because _refresh reads the whole
// state anew and needs no history of changes.
void SpeedTestScreen::_onChange() {
  if (!FramePacing::isSubtreeMuted(this)) _refresh();
}

void SpeedTestScreen::_refresh() {
  const SpeedTestController& test = read<SpeedTestController>(this);
  const TestUnit unit = read<SettingsController>(this).testUnit();
  const QList<SpeedTestResult>& results = read<HistoryController>(this).results();
  const TestPhase phase = test.phase();
  // _arrange calls _refresh again with the flag now matching, and seenPhase is still the old one,
  // so that inner call handles the phase change. A wide page keeps the bottom control in one place
  // and needs no new arrangement.
  if (!wide && arrangedFailed != (phase == TestPhase::failed)) return _arrange();

  _showHeader(test);
  testRing->showValues(test, unit);
  strip->showValues(test, unit);
  const bool idle = phase == TestPhase::idle;
  recent->setVisible(wide && idle);
  card->setVisible(!(wide && idle));
  if (wide && idle)
    recent->showResults(results, unit);
  else
    card->showValues(test, unit, results.isEmpty() ? std::nullopt : std::optional(results.front()));
  // On the first redraw seenPhase is empty, which differs from every phase, so this block runs
  // then too.
  if (phase != seenPhase) {
    actions->setContent(phase == TestPhase::done ? new DoneActions(
                                                       test.lastResult().has_value(), [this] { _start(); },
                                                       [this](QWidget* anchor) { _share(anchor); })
                                                 : nullptr);
    // A page first drawn in the latency phase stays where it is. The zero timer lets the pending
    // layout work run before the scroll range is read, and it is dropped if the screen is
    // destroyed first.
    if (phase == TestPhase::latency && seenPhase) QTimer::singleShot(0, this, [this] { _scrollToTop(); });
  }
  _showBottom(test);
  seenPhase = phase;
}

// The unit is read at the click, so a unit changed after the test applies to what is shared.
// Without a result nothing opens.
void SpeedTestScreen::_share(QWidget* anchor) {
  const auto& result = read<SpeedTestController>(this).lastResult();
  if (result) showShareResult(anchor, *result, read<SettingsController>(this).testUnit());
}

void SpeedTestScreen::_showHeader(const SpeedTestController& test) {
  const TestPhase phase = test.phase();
  // While a test runs and after it is done, the pill names the network of that test, even if the
  // live one has changed since.
  const QString net =
      phase == TestPhase::idle || phase == TestPhase::failed ? read<LiveController>(this).net() : test.network();
  if (pill->label() != networkLabel(net)) {
    pill->setIcon(networkIcon(net));
    pill->setLabel(networkLabel(net));
  }
  pill->setAccessibleName(networkLabel(net));
  const QString line = test.server() ? QStringLiteral("Cloudflare · ") + serverLabel(*test.server()) : idleServer;
  // A new label is made only for a new text; otherwise each progress tick would replace the
  // content and start the switch again.
  if (server->value().toString() != line) {
    QLabel* text = SpeedTestText::label(line, SpeedTestText::types().bodyMedium, true);
    server->setContent(line, text);
  }
}

void SpeedTestScreen::_showBottom(const SpeedTestController& test) {
  const Bottom wanted = bottomFor(test.phase());
  // The content is checked first because an unset value reads as 0, the same as Bottom::nothing.
  if (bottom->content() && bottom->value().toInt() == int(wanted)) return;
  QWidget* content = nullptr;
  switch (wanted) {
    case Bottom::nothing:
      // An empty widget rather than null, so that the check above finds content and skips the next
      // redraws in the idle phase.
      content = new QWidget;
      content->setFixedHeight(0);
      break;
    case Bottom::cancel: {
      auto* cancel = new RoundedActionButton(QStringLiteral("close"), tr("Cancel"), RoundedActionButton::Look::plain);
      cancel->setObjectName(QStringLiteral("test-cancel"));
      connect(cancel, &QAbstractButton::clicked, this, [this] { read<SpeedTestController>(this).cancel(); });
      content = centred(cancel);
      break;
    }
    case Bottom::footer: {
      auto* footer = new Reveal;
      footer->setContent(new DoneFooter(test.lastResult()));
      content = footer;
      break;
    }
    case Bottom::tryAgain: {
      auto* again =
          new RoundedActionButton(QStringLiteral("refresh"), tr("Try again"), RoundedActionButton::Look::filled);
      again->setObjectName(QStringLiteral("test-try-again"));
      connect(again, &QAbstractButton::clicked, this, [this] { _start(); });
      content = centred(again);
      break;
    }
  }
  bottom->setContent(int(wanted), content);
}

void SpeedTestScreen::_scrollToTop() {
  QScrollBar* bar = scroll->verticalScrollBar();
  if (bar->value() == bar->minimum()) return;
  // A second call during a running scroll starts from where the bar stands now.
  scrollUp.stop();
  scrollUp.setStartValue(bar->value());
  scrollUp.setEndValue(bar->minimum());
  // Set on every call, as the reduced motion setting may have changed; a duration of 0 jumps
  // straight to the end value.
  scrollUp.setDuration(FramePacing::reducedMotion() ? 0 : kScrollUpMs);
  scrollUp.start();
}

// Reads the text from the label on show; any other content, or none, gives an empty string.
QString SpeedTestScreen::serverText() const {
  const auto* text = qobject_cast<const QLabel*>(server->content());
  return text ? text->text() : QString();
}

QString SpeedTestScreen::networkText() const { return pill->label(); }

// In the idle phase this is the widget of height 0, not null.
QWidget* SpeedTestScreen::bottomControl() const { return bottom->content(); }
