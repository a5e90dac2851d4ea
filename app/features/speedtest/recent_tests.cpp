/*
 * Shows the latest test results as a card of painted rows, or an explanation in its place while
 * there are none. New results rebuild the rows only if the visible ones or the unit changed. Each
 * rebuild and each resize then fits the text: one scale is worked out from the texts of all rows
 * and handed to every row, so the columns look alike. The column shares used for fitting and for
 * painting are written out separately and must agree.
 */
#include "app/features/speedtest/recent_tests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/glass_card.h"
#include "app/features/speedtest/phase_cards.h"
#include "app/features/speedtest/speed_test_text.h"

using SpeedTestText::types;

RecentRowTexts RecentRowTexts::of(const SpeedTestResult& result, TestUnit unit, bool use24h) {
  return {formatWhen(result.time, use24h), QStringLiteral("↓ ") + testSpeedValue(unit, result.download),
          QStringLiteral("↑ ") + testSpeedValue(unit, result.upload), formatMs(result.ping) + QStringLiteral(" ms")};
}

// ---- RecentRow

RecentRow::RecentRow(const SpeedTestResult& result, RecentRowTexts texts, QWidget* parent)
    : QWidget(parent), net(result.net), shown(std::move(texts)), scale(userTextScale()) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // `mid(2)` drops the arrow and the space that RecentRowTexts::of() puts before a speed, leaving
  // the bare value to be read out.
  setAccessibleName(QStringLiteral("%1, %2, download %3, upload %4, ping %5")
                        .arg(shown.when, networkLabel(net), shown.download.mid(2), shown.upload.mid(2), shown.ping));
}

TextStyle RecentRow::timeStyle() { return types().bodyMedium; }
TextStyle RecentRow::speedStyle() { return types().bodyMedium.withWeight(QFont::Bold); }

void RecentRow::setTextScale(double value) {
  if (value == scale) return;
  scale = value;
  update();
}

QSize RecentRow::sizeHint() const { return {200, kHeight}; }

void RecentRow::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  AppIcons::paint(painter, QRectF(0, (height() - kIconSize) / 2.0, kIconSize, kIconSize), networkIcon(net),
                  theme.mutedText());
  // The cells share 14 parts as 5 + 3 + 3 + 3. With 280 pixels left after the inset, a part is 20,
  // so the time gets 100 and the other cells 60 each. textScaleFor() uses the same shares.
  const double unit = (width() - RecentTests::kColumnsInset) / 14.0;
  double x = RecentTests::kColumnsInset;
  const QFont regular = timeStyle().font(font(), scale), bold = speedStyle().font(font(), scale);
  auto cell = [&](const QString& text, const QFont& cellFont, const QColor& colour, double parts) {
    painter.setFont(cellFont);
    painter.setPen(colour);
    const QRectF box(x, 0, unit * parts, height());
    // Text that is still too wide at the fitted scale is elided, so it can't run into the next
    // column.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(cellFont).elidedText(text, Qt::ElideRight, box.width()));
    x += box.width();
  };
  cell(shown.when, regular, theme.colorScheme.onSurface, 5);
  cell(shown.download, bold, theme.brand.downloadText, 3);
  cell(shown.upload, bold, theme.brand.uploadText, 3);
  cell(shown.ping, regular, theme.colorScheme.onSurface, 3);
}

// ---- RecentTests

RecentTests::RecentTests(QWidget* parent)
    : QWidget(parent),
      explanation(SpeedTestText::label(LastResult::explanation, types().bodyMedium, true)),
      card(new GlassCard(new QWidget, {18, 16, 18, 12}, 24)),
      unitLabel(SpeedTestText::label({}, types().labelMedium.withWeight(QFont::Bold), true)),
      rowsLayout(new QVBoxLayout),
      hintLabel(SpeedTestText::label(hint, types().bodySmall, true)) {
  setObjectName(QStringLiteral("test-recent"));
  explanation->setAlignment(Qt::AlignCenter);
  hintLabel->setAlignment(Qt::AlignCenter);
  unitLabel->setWordWrap(false);
  auto* title = new QHBoxLayout;
  // The stretch of 1 gives the title all spare width and pushes the unit to the right edge.
  title->addWidget(SpeedTestText::label(tr("Recent tests"), types().titleSmall.withWeight(QFont::Bold)), 1);
  title->addWidget(unitLabel);
  rowsLayout->setSpacing(0);
  auto* inside = new QVBoxLayout(card->content());
  inside->setContentsMargins(0, 0, 0, 0);
  inside->setSpacing(8);
  inside->addLayout(title);
  inside->addLayout(rowsLayout);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(explanation);
  column->addWidget(card);
  column->addWidget(hintLabel);
}

void RecentTests::showResults(const QList<SpeedTestResult>& results, TestUnit unit) {
  // Takes the front of the list, so the caller has to pass the newest results first.
  const QList<SpeedTestResult> newest = results.mid(0, kMaxRows);
  // `shownUnit` is unset until the first call, so an empty first list still gets past this check
  // and sets which of the explanation and the card is visible.
  if (shownUnit && newest == shownResults && unit == *shownUnit) return;
  shownResults = newest;
  shownUnit = unit;
  explanation->setVisible(newest.isEmpty());
  card->setVisible(!newest.isEmpty());
  unitLabel->setText(unit == TestUnit::mbs ? QStringLiteral("MB/s") : QStringLiteral("Mbps"));
  // Deleting a row also takes it out of the layout; the list is cleared straight after so that
  // _fit() can't reach a dead pointer.
  qDeleteAll(shownRows);
  shownRows.clear();
  const bool use24h = SpeedTestText::uses24HourClock();
  for (const SpeedTestResult& result : newest) {
    auto* row = new RecentRow(result, RecentRowTexts::of(result, unit, use24h));
    // The row was created without a parent; adding it to the layout gives it one, which then owns
    // it.
    rowsLayout->addWidget(row);
    shownRows.append(row);
  }
  // New rows start at the user's own text scale, and a rebuild needn't cause a resize, so they are
  // fitted here as well.
  _fit();
}

// Asks for the card's own hidden flag, so the answer is right even before the window is shown,
// when isVisible() would be false.
bool RecentTests::hasCard() const { return !card->isHidden(); }
QString RecentTests::unitName() const { return unitLabel->text(); }

// Covers labels only: the rows paint their texts themselves and don't appear here. isVisibleTo()
// leaves out the labels of a hidden card, whether or not the window is on screen.
QStringList RecentTests::texts() const {
  QStringList shown;
  for (const QLabel* label : findChildren<QLabel*>())
    if (label->isVisibleTo(this)) shown << label->text();
  return shown;
}

// Times are fitted to their 5/14 share and the other texts to their 3/14, the ping being measured
// in the bold speed style too. minTextScaler() joins both into the one scale.
double RecentTests::textScaleFor(const QWidget* element, const QList<RecentRowTexts>& rows, double width) {
  QStringList times, others;
  for (const RecentRowTexts& row : rows) {
    times << row.when;
    others << row.download << row.upload << row.ping;
  }
  const double columns = width - kColumnsInset;
  return minTextScaler(fitTextScaler(element, times, RecentRow::timeStyle(), columns * 5 / 14),
                       fitTextScaler(element, others, RecentRow::speedStyle(), columns * 3 / 14));
}

void RecentTests::_fit() {
  if (shownRows.isEmpty()) return;
  const QMargins padding = card->layout()->contentsMargins();
  // Rows lie inside the card's padding, so that is taken off first. The width can be zero or less
  // before the first layout; the resize that follows fits the rows then.
  const int width = this->width() - padding.left() - padding.right();
  if (width <= 0) return;
  QList<RecentRowTexts> texts;
  for (const RecentRow* row : std::as_const(shownRows)) texts << row->texts();
  const double scale = textScaleFor(this, texts, width);
  for (RecentRow* row : std::as_const(shownRows)) row->setTextScale(scale);
}

void RecentTests::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _fit();
}
