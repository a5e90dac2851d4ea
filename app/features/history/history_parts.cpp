/*
 * Builds the pieces of the history screen: the averages card, the notice for an empty history, a
 * row of actions and the details sheet. The card and the action row each measure their content
 * against the width they get and choose between side by side and stacked, deciding again on
 * resize. The sheet covers its parent, follows the parent's size through an event filter and keeps
 * keyboard focus inside until it is dismissed. Small painted widgets private to the code draw the
 * average rows, the pulsing icon and the sheet's surface.
 */
#include "app/features/history/history_parts.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/ambient_motion.h"
#include "app/elements/one_line_text.h"
#include "app/elements/stat_tile.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/history/history_controller.h"
#include "app/features/history/result_details.h"

namespace {

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(colour.alphaF() * alpha));
  return colour;
}

TextStyle valueStyle(const Theme& theme) { return theme.textTheme.titleMedium.withWeight(QFont::ExtraBold); }

const QStringList& labels() {
  static const QStringList names{QObject::tr("Download"), QObject::tr("Upload"), QObject::tr("Ping")};
  return names;
}

QString testsText(qsizetype count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" test") : QStringLiteral(" tests"));
}

// A stacked average: a 36 px tinted circle with the icon, the label, and the value at the right.
class AverageRow : public QWidget {
 public:
  AverageRow(QString icon, QColor colour, QString label, QString value)
      : icon(std::move(icon)), colour(std::move(colour)), label(std::move(label)), value(std::move(value)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The parameters have the members' names and were moved from above, so the text must be read
    // through `this->`.
    setAccessibleName(this->label + QStringLiteral(": ") + this->value);
  }
  // Measured at scale 1, while painting may use another scale for the value. The row is never
  // lower than its circle.
  QSize sizeHint() const override {
    const double line = QFontMetricsF(_valueFont(1)).height();
    return {200, int(std::ceil(std::max<double>(Averages::kCircle, line)))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double c = Averages::kCircle;
    const double top = (height() - c) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(colour, 0.14));
    painter.drawEllipse(QRectF(0, top, c, c));
    AppIcons::paint(painter, QRectF(9, top + 9, 18, 18), icon, colour, 2);
    const QFont labelFont = theme.textTheme.bodyMedium.font(font(), userTextScale());
    const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(label);
    painter.setFont(labelFont);
    painter.setPen(theme.mutedText());
    painter.drawText(QRectF(c + 12, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    // What is left after the circle, the label and a 12 px gap beside each: a 300 px row with a 36
    // px circle and a 70 px label leaves 170 px. The value shrinks to fit this; the label does
    // not. The scaler is given at least 1 px, so a row too narrow for its label does not pass it a
    // negative width.
    const double room = width() - c - 12 - labelWidth - 12;
    const double scale = fitTextScaler(this, {value}, valueStyle(theme), std::max(1.0, room));
    painter.setFont(_valueFont(scale));
    painter.setPen(theme.colorScheme.onSurface);
    painter.drawText(QRectF(width() - room, 0, room, height()), Qt::AlignVCenter | Qt::AlignRight, value);
  }

 private:
  QFont _valueFont(double scale) const { return valueStyle(Theme::of(this)).font(font(), scale); }
  QString icon;
  QColor colour;
  QString label;
  QString value;
};

}  // namespace

// ---- Averages

Averages::Averages(QWidget* parent) : GlassCard(new QWidget, {16, 16, 16, 16}, 22, parent), title(new QLabel) {
  const Theme& theme = Theme::of(this);
  title->setFont(theme.textTheme.labelLarge.withWeight(QFont::Bold).font(font(), userTextScale()));
  title->setForegroundRole(QPalette::PlaceholderText);
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(title);
}

QString Averages::header() const { return title->text(); }

void Averages::setValues(const HistoryController& history, TestUnit unit) {
  title->setText(QStringLiteral("Averages · ") + testsText(history.results().size()));
  const QStringList next{formatTestSpeed(unit, history.avgDownload()).toString(),
                         formatTestSpeed(unit, history.avgUpload()).toString(),
                         formatMs(history.avgPing()) + QStringLiteral(" ms")};
  // Compares the formatted texts, so a change in an average that rounding hides does not rebuild
  // the items. `built` is checked too, because values may have arrived before there was a width to
  // build for.
  if (next == values && built) return;
  values = next;
  setAccessibleName(title->text());
  setAccessibleDescription(QStringLiteral("Download %1, upload %2, ping %3").arg(values[0], values[1], values[2]));
  // Without a width the choice between tiles and rows cannot be made; the first resizeEvent then
  // does the building.
  if (width() > 0) _build();
}

// Finds the scale at which the values and the labels each fit a third of the width, less 8 px, and
// takes the smaller. At 300 px each tile has 92 px. Tiles are chosen only if that scale keeps at
// least the kTilesFrom share of the user's own scale, so large text leads to rows and not to tiny
// print.
bool Averages::fitsTiles(const QFont& font, double userScale, const QStringList& values, const QStringList& labels,
                         double width) {
  static const TextTheme type = appTextTheme();
  const double third = width / 3 - 8;
  const double forValues = fitTextScaler(font, userScale, values, type.titleMedium.withWeight(QFont::ExtraBold), third);
  const double forLabels = fitTextScaler(font, userScale, labels, type.labelSmall, third);
  return minTextScaler(forValues, forLabels) >= kTilesFrom * userScale;
}

void Averages::resizeEvent(QResizeEvent* event) {
  GlassCard::resizeEvent(event);
  if (values.isEmpty()) return;
  const int inner = content()->width();
  // Rebuilds only when the choice of layout flips; within one layout the existing widgets adapt to
  // the new width themselves.
  if (!built || fitsTiles(font(), userTextScale(), values, labels(), inner) != tiles) _build();
}

void Averages::_build() {
  built = true;
  tiles = fitsTiles(font(), userTextScale(), values, labels(), content()->width());
  // Deleting the container also deletes its tiles or rows and takes it out of the card's layout,
  // so the new one added at the end lands below the title again.
  delete items;
  items = new QWidget;
  const Brand& brand = Brand::of(this);
  const QStringList icons{QStringLiteral("arrow-down"), QStringLiteral("arrow-up"), QStringLiteral("stopwatch")};
  const QList<QColor> colours{brand.download, brand.upload, brand.ping};
  if (tiles) {
    auto* row = new QHBoxLayout(items);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
      auto* tile = new StatTile(icons[i], colours[i], values[i], labels()[i]);
      tile->setAccessibleName(labels()[i] + QStringLiteral(": ") + values[i]);
      // Ignoring the width hint, together with the equal stretch, gives the three tiles the same
      // width however long their texts are.
      tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      row->addWidget(tile, 1);
    }
  } else {
    auto* column = new QVBoxLayout(items);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowGap);
    for (int i = 0; i < 3; ++i) column->addWidget(new AverageRow(icons[i], colours[i], labels()[i], values[i]));
  }
  // The cast holds because the constructor gave the content a QVBoxLayout.
  static_cast<QVBoxLayout*>(content()->layout())->addWidget(items);
}

// ---- Empty

namespace {

// The clock in its tinted circle, drawn at the pulse's size.
class PulsingIcon : public QWidget {
 public:
  PulsingIcon()
      : ticker(this, [this](std::chrono::milliseconds elapsed) {
          factor = Empty::pulseAt(double(elapsed.count()));
          update();
        }) {
    // The box is two icons wide and the circle 1.7, so the pulse can grow to about 1.17 before the
    // edge clips it.
    setFixedSize(Empty::kIcon * 2, Empty::kIcon * 2);
    // With reduced motion the ticker never runs and the factor stays at 1.
    if (!FramePacing::reducedMotion()) ticker.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QColor accent = Brand::of(this).accent;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre first makes the scaling grow evenly in all directions; the
    // shapes below are therefore placed around (0, 0).
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(factor, factor);
    const double circle = Empty::kIcon * 1.7;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(accent, 0.12));
    painter.drawEllipse(QRectF(-circle / 2, -circle / 2, circle, circle));
    const double icon = Empty::kIcon;
    AppIcons::paint(painter, QRectF(-icon / 2, -icon / 2, icon, icon), QStringLiteral("history"), accent, 1.6);
  }

 private:
  double factor = 1;
  PacedTicker ticker;
};

}  // namespace

// Runs from kLow to kHigh in kPulseMs and back in the same time, eased by a cosine so that it
// slows at both ends. At 1.5 times kPulseMs, `cycle` is 1.5, `way` folds back to 0.5 and the
// result is midway between the two. Negative times count as 0.
double Empty::pulseAt(double elapsedMs) {
  const double cycle = std::fmod(std::max(0.0, elapsedMs), 2.0 * kPulseMs) / kPulseMs;  // 0..2
  const double way = cycle <= 1 ? cycle : 2 - cycle;
  const double eased = 0.5 - 0.5 * std::cos(M_PI * way);
  return kLow + (kHigh - kLow) * eased;
}

Empty::Empty(QWidget* parent) : QWidget(parent), pulsing(new PulsingIcon) {
  const Theme& theme = Theme::of(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new AmbientMotion(pulsing), 0, Qt::AlignHCenter);
  column->addSpacing(24);
  column->addWidget(
      new WordWrapText(tr("No tests yet"), theme.textTheme.titleLarge.withWeight(QFont::Bold), Qt::AlignHCenter));
  column->addSpacing(8);
  auto* message = new WordWrapText(tr("Run a speed test and your results will be saved here, on this device only."),
                                   theme.textTheme.bodyMedium, Qt::AlignHCenter);
  message->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(message);
  column->addStretch(1);
  pulsing->setAccessibleName(tr("History"));
}

// ---- PaneActions

PaneActions::PaneActions(QWidget* parent) : QWidget(parent), row(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kGap);
}

// Takes the buttons over and discards the earlier ones, so the list must not contain a button that
// is already shown: it would be deleted too.
void PaneActions::setButtons(const QList<QWidget*>& buttons) {
  for (QWidget* button : std::as_const(shown)) {
    row->removeWidget(button);
    button->hide();
    // Deferred, so that a button's own click handler can lead here without the button being
    // destroyed under it. Until then it still exists, which is why it is hidden at once.
    button->deleteLater();
  }
  shown = buttons;
  for (QWidget* button : buttons) row->addWidget(button, 0, Qt::AlignRight);
  _arrange();
  updateGeometry();
}

// Only the largest single button counts, not their sum. A parent layout may thus make the row
// narrower than the buttons side by side, which is what triggers stacking.
QSize PaneActions::minimumSizeHint() const {
  QSize least;
  for (const QWidget* button : shown) least = least.expandedTo(button->minimumSizeHint());
  return least;
}

void PaneActions::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _arrange();
}

// Stacks the buttons when their preferred widths and the gaps between them exceed the width: 120
// and 90 need 210 plus one kGap. It runs on each resize, so it checks what is already in place
// before changing the layout.
void PaneActions::_arrange() {
  int wanted = 0;
  for (const QWidget* button : std::as_const(shown)) wanted += button->sizeHint().width();
  wanted += kGap * int(std::max<qsizetype>(0, shown.size() - 1));
  const bool stack = width() < wanted;
  const QBoxLayout::Direction direction = stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  // Side by side they keep to the right: a stretch goes first.
  const bool hasStretch = row->count() > 0 && row->itemAt(0)->spacerItem();
  if (!stack && !hasStretch) row->insertStretch(0, 1);
  // takeAt hands the item over to the caller, so it has to be deleted here.
  if (stack && hasStretch) delete row->takeAt(0);
  stacked = stack;
  if (row->direction() != direction) row->setDirection(direction);
}

// ---- DetailsSheet

namespace {

class SheetSurface : public QWidget {
 public:
  // Without this attribute, a press on the sheet that no child handles would travel on to the
  // DetailsSheet behind it.
  explicit SheetSurface(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = DetailsSheet::kTopRadius;
    QPainterPath shape;
    // Reaches one radius below the widget, so the lower rounded corners fall outside and only the
    // top ones show.
    shape.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
    painter.fillPath(shape, theme.components.bottomSheet.background);
    QColor handle = theme.mutedText();
    handle.setAlphaF(0.4F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 10, 32, 4), 2, 2);
  }
};

}  // namespace

// Opens itself: it lies over the themed root as a child, shows at once and takes the focus. The
// order at the end matters: the focused widget is remembered before the focus moves, and the sheet
// gets its full size before _place() measures against it.
DetailsSheet::DetailsSheet(QWidget* context, const SpeedTestResult& result, TestUnit unit)
    : QWidget(themedRoot(context)), body(new SheetSurface(this)) {
  setObjectName(QStringLiteral("details-sheet"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("Test details"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(0);
  column->addWidget(new ResultDetails(result, unit));
  column->addSpacing(12);
  column->addWidget(new ShareButton(result, unit, true), 0, Qt::AlignLeft);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(inner);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 28, 0, 0);
  layout->addWidget(scroll);
  parentWidget()->installEventFilter(this);
  previousFocus = QApplication::focusWidget();
  setGeometry(parentWidget()->rect());
  _place();
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
}

// Centres the body at the bottom edge, as tall as its content needs at this width but at most 90%
// of the height: in an 800 px window it stops at 720 px and the rest scrolls. The 28 matches the
// top margin of the body's layout, which leaves space for the drag handle; change both together.
void DetailsSheet::_place() {
  const int width = std::min(kMaxWidth, this->width());
  auto* scroll = body->findChild<QScrollArea*>();
  const int wanted = 28 + scroll->widget()->layout()->totalHeightForWidth(width);
  const int height = std::min(wanted, int(this->height() * 0.9));
  body->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

bool DetailsSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    _place();
  }
  // The event is only observed; returning true would keep the resize from the parent itself.
  return false;
}

void DetailsSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::of(this).components.bottomSheet.barrier);
}

void DetailsSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
  if (previousFocus) previousFocus->setFocus(Qt::OtherFocusReason);
  // Deferred because the sheet is still handling its own event here.
  deleteLater();
}

void DetailsSheet::mousePressEvent(QMouseEvent* event) {
  if (!body->geometry().contains(event->position().toPoint())) {
    if (previousFocus) previousFocus->setFocus(Qt::OtherFocusReason);
    deleteLater();
  }
  // Accepted inside and outside the body, so that a press does not pass through to the screen
  // underneath.
  event->accept();
}

// Keeps Tab within the sheet by moving the focus itself and returning true in every case, so Qt
// does not look further, even when nothing can take the focus. The order is that of the object
// tree, not a tab order set elsewhere.
bool DetailsSheet::focusNextPrevChild(bool next) {
  QList<QWidget*> chain;
  for (QWidget* w : body->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(body) && w->isEnabled()) chain.append(w);
  }
  if (chain.isEmpty()) return true;
  const qsizetype at = chain.indexOf(focusWidget());
  const qsizetype count = chain.size();
  // Adding count - 1 steps back without going negative: with three stops, back from 0 gives (0 +
  // 2) % 3 = 2. If no stop in the chain has the focus, as right after opening, Tab goes to the
  // first and Shift+Tab to the last.
  const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}
