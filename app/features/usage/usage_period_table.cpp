/*
 * Draws a table of usage per day or month that can be sorted, can drop its empty rows, and folds
 * each row into stacked lines when the card is narrow. Inputs, sort choice and the hide switch all
 * lead to _rebuild, which filters and sorts the buckets, recreates the row widgets and adds a
 * total. _refit then picks one text scale and layout for headings and rows alike, and runs again
 * on every resize. Headings and rows take their cell positions from the same column function, so
 * they line up only while both span the same width.
 */
#include "app/features/usage/usage_period_table.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

namespace {

// Built on the first call and kept for the life of the program. The user's text scale is not part
// of it; callers pass that in when they ask a style for a font.
const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

const TextStyle& cellStyle() {
  static const TextStyle style = types().bodyMedium;
  return style;
}

const TextStyle& headingStyle() {
  static const TextStyle style = types().labelMedium.withWeight(QFont::Bold);
  return style;
}

const TextStyle& smallStyle() {
  static const TextStyle style = types().bodySmall;
  return style;
}

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 with
// opacity 0.1 ends at 0.05.
QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

// Key_Enter is the keypad key and Key_Return the main one, so both have to be listed.
bool isActivateKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

constexpr int kRowPadding = 7;  // at each side of a row's cells

// The x and width of the four cells in a row `width` wide.
struct Columns {
  // Left edge of each cell, counted from the row's own left edge, in the order date, first value,
  // second value, total.
  double x[4];
  double w[4];
};

// Takes the padding and the three gaps off first, then divides the rest by share. The clamp at
// zero gives a very narrow row cells of width 0 instead of negative ones. _computeFit divides the
// card's width by the same shares, so a change here has to be made there too.
Columns columnsFor(double width) {
  const double cells = std::max(0.0, width - 2 * kRowPadding - 3 * UsagePeriodTable::kCellGap);
  const double shares[4] = {UsagePeriodTable::kDateShare, UsagePeriodTable::kValueShare, UsagePeriodTable::kValueShare,
                            UsagePeriodTable::kTotalShare};
  Columns c{};
  // The first cell starts at 7, and each later one starts where the previous ends plus one gap.
  double x = kRowPadding;
  for (int i = 0; i < 4; ++i) {
    c.x[i] = x;
    c.w[i] = cells * shares[i] / UsagePeriodTable::kShares;
    x += c.w[i] + UsagePeriodTable::kCellGap;
  }
  return c;
}

// `text` in `font`, shrunk further when it still does not fit `width`.
QFont shrunkToFit(QFont font, const QString& text, double width) {
  // Scales the pixel size by width / natural, with 3 % to spare, and rounds down: 14 px text that
  // is 100 wide in a cell of 80 gives 14 * 0.8 * 0.97 = 10.86, so 10 px. The size stops at 6 px,
  // so a long text in a tiny cell can still be too wide. A width of 0 leaves the font as it is.
  const double natural = QFontMetricsF(font).horizontalAdvance(text);
  if (natural > width && width > 0)
    font.setPixelSize(std::max(6, int(std::floor(font.pixelSize() * width / natural * 0.97))));
  return font;
}

}  // namespace

// ---- UsagePeriodTable: rows and texts

std::vector<UsageBucket> UsagePeriodTable::_rows(const std::vector<UsageBucket>& buckets, NetFilter filter,
                                                 SortColumn by, bool descending, bool hideEmpty) {
  // A bucket counts as empty when its total under the current filter is below 1, so a day with
  // traffic of only one kind can vanish under the other kind's filter.
  std::vector<UsageBucket> rows;
  for (const UsageBucket& bucket : buckets)
    if (!hideEmpty || bucket.total(filter) >= 1) rows.push_back(bucket);
  // The sort is stable: buckets with equal totals keep the order they had in the input, in both
  // directions.
  std::stable_sort(rows.begin(), rows.end(), [&](const UsageBucket& a, const UsageBucket& b) {
    if (by == SortColumn::date) return descending ? a.start > b.start : a.start < b.start;
    return descending ? a.total(filter) > b.total(filter) : a.total(filter) < b.total(filter);
  });
  return rows;
}

QString UsagePeriodTable::_dateCell(const UsageBucket& bucket, QDate today) {
  // Monthly buckets are handled first, so that a month whose start happens to be today's date is
  // still shown as a month and not as "Today".
  if (bucket.monthly) return formatDay(bucket.start, QStringLiteral("MMM y"));
  if (bucket.start == today) return tr("Today");
  if (bucket.start == today.addDays(-1)) return tr("Yesterday");
  return formatDay(bucket.start, QStringLiteral("EEE d MMM"));
}

// Only a count of 1 drops the plural: "1 day", but "0 days" and "12 months".
QString UsagePeriodTable::_countLine(std::size_t count, bool monthly) {
  return QStringLiteral("%1 %2%3").arg(count).arg(monthly ? QStringLiteral("month") : QStringLiteral("day"),
                                                  count == 1 ? QString() : QStringLiteral("s"));
}

// The condition here must stay the same as `kinds` in _cells, or the two middle columns would
// carry headings that don't match their values.
QStringList UsagePeriodTable::_headings(NetFilter filter, bool showHotspot) {
  if (filter == NetFilter::all && showHotspot) return {tr("Hotspot"), tr("Wi\u2011Fi & Ethernet")};
  return {tr("Down"), tr("Up")};
}

TableCells UsagePeriodTable::_cells(const UsageBucket& bucket, NetFilter filter, bool showHotspot, QDate today) {
  // With both kinds in view the middle columns split the traffic by kind, otherwise by direction:
  // received, then sent. The last cell is the filter's total either way.
  const bool kinds = filter == NetFilter::all && showHotspot;
  const double first = double(kinds ? bucket.total(NetFilter::mobile) : bucket.received(filter));
  const double second = double(kinds ? bucket.total(NetFilter::wifi) : bucket.sent(filter));
  return {_dateCell(bucket, today), formatBytes(first), formatBytes(second), formatBytes(double(bucket.total(filter)))};
}

QString UsagePeriodTable::countLine() const {
  // The unit comes from the input and not from the shown rows, so it stays "months" when hiding
  // empty rows leaves none. Without any buckets the line reads "0 days".
  const bool monthly = !in.buckets.empty() && in.buckets.front().monthly;
  return _countLine(shownRows.size(), monthly);
}

// ---- UsagePeriodTable: the widget

UsagePeriodTable::UsagePeriodTable(QWidget* parent)
    : GlassCard(new QWidget, {16, 16, 16, 12}, 24, parent),
      count(new QLabel),
      hideSwitch(new ToggleSwitch),
      headings(new QWidget),
      dateHeading(new SortHeading(tr("Date"), Qt::AlignLeft, headings)),
      totalHeading(new SortHeading(tr("Total"), Qt::AlignRight, headings)),
      firstHeading(new QLabel(headings)),
      secondHeading(new QLabel(headings)),
      rowsBox(new QWidget),
      rowsLayout(new QVBoxLayout(rowsBox)),
      emptyText(new QLabel(tr("No usage recorded in this period.\nKeep Tavelin running (it can stay in the panel)."))),
      totalRow(nullptr) {
  setObjectName(QStringLiteral("usage-table"));
  count->setObjectName(QStringLiteral("usage-table-count"));
  count->setFont(types().labelLarge.withWeight(QFont::Bold).font(QFont(), userTextScale()));
  count->setForegroundRole(QPalette::PlaceholderText);
  auto* hideLabel = new QLabel(tr("Hide empty"));
  hideLabel->setFont(types().labelLarge.font(QFont(), userTextScale()));
  hideLabel->setForegroundRole(QPalette::PlaceholderText);
  hideSwitch->setAccessibleName(tr("Hide empty"));
  // Set before `toggled` is connected below, so it does not start a rebuild while the widget is
  // still being put together.
  hideSwitch->setChecked(true);
  auto* top = new QHBoxLayout;
  top->addWidget(count, 1);
  top->addWidget(hideLabel);
  top->addWidget(hideSwitch);

  // The two middle headings are plain labels: only date and total can be sorted by.
  for (QLabel* heading : {firstHeading, secondHeading}) {
    heading->setForegroundRole(QPalette::PlaceholderText);
    heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // There is no layout inside `headings`; _refit places the four headings by hand, each with this
  // same height of 28.
  headings->setFixedHeight(28);
  // With no margins a row is as wide as the card's content, which is the width _refit uses to
  // place the headings above it.
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setWordWrap(true);
  emptyText->setForegroundRole(QPalette::PlaceholderText);
  emptyText->setFont(cellStyle().font(QFont(), userTextScale()));
  emptyText->setContentsMargins(8, 24, 8, 24);

  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addLayout(top);
  layout->addWidget(headings);
  layout->addWidget(rowsBox);
  layout->addWidget(emptyText);

  connect(dateHeading, &QAbstractButton::clicked, this, [this] { sortBy(SortColumn::date); });
  connect(totalHeading, &QAbstractButton::clicked, this, [this] { sortBy(SortColumn::total); });
  connect(hideSwitch, &QAbstractButton::toggled, this, [this](bool on) { setHideEmpty(on); });
  // The end value equals the duration, so with the default linear easing the animated value is the
  // time elapsed in milliseconds.
  fade.setStartValue(0.0);
  fade.setEndValue(double(kFadeMs + kStaggerMs * kStaggerCap));
  fade.setDuration(kFadeMs + kStaggerMs * kStaggerCap);
  connect(&fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double elapsed = value.toDouble();
    // Row n begins to fade in after n stagger steps, and rows past kStaggerCap begin together with
    // the row at the cap. The last of them therefore reaches full opacity just as the animation
    // ends, however long the table is.
    const QList<TableRow*> rows = rowWidgets();
    for (int n = 0; n < rows.size(); ++n)
      rows[n]->setOpacity(std::clamp((elapsed - kStaggerMs * std::min(n, kStaggerCap)) / kFadeMs, 0.0, 1.0));
  });
  // Has to come last, as it uses the widgets and the fade set up above.
  _rebuild();
}

// Equal inputs return early, so a refresh that brings nothing new neither recreates the rows nor
// replays the fade.
void UsagePeriodTable::setInputs(Inputs inputs) {
  if (inputs == in) return;
  // Worked out before `in` is overwritten. A new title, filter or hotspot setting puts sorting and
  // hiding back to their defaults, while new numbers alone keep what the user chose.
  const bool reset = inputs.title != in.title || inputs.filter != in.filter || inputs.showHotspot != in.showHotspot;
  in = std::move(inputs);
  if (reset) {
    column = SortColumn::date;
    descending = true;
    hideEmpty = true;
    // Without the blocker the switch would call setHideEmpty and the table would be rebuilt twice.
    const QSignalBlocker quiet(hideSwitch);
    hideSwitch->setChecked(true);
  }
  _rebuild();
}

// Choosing the active column flips the direction, while changing column keeps it. From date
// descending, a click on Date gives date ascending, and a click on Total after that gives total
// ascending.
void UsagePeriodTable::sortBy(SortColumn which) {
  if (which == column)
    descending = !descending;
  else
    column = which;
  _rebuild();
}

void UsagePeriodTable::setHideEmpty(bool value) {
  hideEmpty = value;
  // When the call comes from the switch itself the two already agree. When it comes from code the
  // switch is brought in line silently, so that its signal does not lead back here.
  if (hideSwitch->isChecked() != value) {
    const QSignalBlocker quiet(hideSwitch);
    hideSwitch->setChecked(value);
  }
  _rebuild();
}

// Found through the widget tree, in the order the rows were added, so the total row is included
// and comes last.
QList<TableRow*> UsagePeriodTable::rowWidgets() const { return rowsBox->findChildren<TableRow*>(); }

void UsagePeriodTable::_rebuild() {
  shownRows = _rows(in.buckets, in.filter, column, descending, hideEmpty);
  count->setText(countLine());
  _showHeadings();
  // takeAt hands the item to the caller but leaves its widget a child of rowsBox, so both are
  // deleted here. Deleting at once matters: a row left for later would still be found by
  // rowWidgets below.
  while (QLayoutItem* item = rowsLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QStringList names = _headings(in.filter, in.showHotspot);
  int n = 0;
  for (const UsageBucket& bucket : shownRows) {
    // Created without a parent; addWidget then makes rowsBox its owner. Every second row is
    // tinted, counted by its place on screen, so the stripes stay regular after sorting or hiding.
    auto* row = new TableRow(_cells(bucket, in.filter, in.showHotspot, in.today), names, n % 2 == 1, false);
    rowsLayout->addWidget(row);
    ++n;
  }
  // Sums all the input buckets, hidden ones included, so the switch does not change what the total
  // row adds up. The sum has no date of its own, which is why its date cell is replaced below.
  UsageBucket sum;
  for (const UsageBucket& bucket : in.buckets) {
    sum.mobileRx += bucket.mobileRx;
    sum.mobileTx += bucket.mobileTx;
    sum.wifiRx += bucket.wifiRx;
    sum.wifiTx += bucket.wifiTx;
  }
  TableCells totals = _cells(sum, in.filter, in.showHotspot, in.today);
  totals.date = tr("Total");
  // With no rows to show there is no total row either, and the message takes the place of the
  // whole box.
  totalRow = shownRows.empty() ? nullptr : new TableRow(totals, names, false, true);
  if (totalRow) rowsLayout->addWidget(totalRow);
  rowsBox->setVisible(!shownRows.empty());
  emptyText->setVisible(shownRows.empty());
  // Needs the new rows in place, as it passes the fit on to each of them.
  _refit();
  fade.stop();
  if (!FramePacing::reducedMotion() && !shownRows.empty()) {
    // Rows are made transparent before the fade starts, so they don't appear at full strength
    // first. With reduced motion this is skipped and they are shown straight away.
    for (TableRow* row : rowWidgets()) row->setOpacity(0);
    fade.start();
  }
}

void UsagePeriodTable::_showHeadings() {
  const QStringList names = _headings(in.filter, in.showHotspot);
  firstHeading->setText(names[0]);
  secondHeading->setText(names[1]);
  dateHeading->setState(column == SortColumn::date, descending);
  totalHeading->setState(column == SortColumn::total, descending);
  dateHeading->setAccessibleName(tr("Date, sort"));
  totalHeading->setAccessibleName(tr("Total, sort"));
}

// Finds the largest single scale at which every shown date, value and heading fits its column. If
// that falls below kMinColumnScale times the user's own scale, the columns are given up and rows
// are stacked at the user's full scale instead. The threshold is relative, so larger user text
// switches to stacking sooner.
TableFit UsagePeriodTable::_computeFit(double cardWidth) const {
  const double cells = std::max(0.0, cardWidth - kWidthLess - 3 * kCellGap);
  const double dateWidth = cells * kDateShare / kShares;
  const double valueWidth = cells * kValueShare / kShares;
  const double totalWidth = cells * kTotalShare / kShares;
  QStringList dates{tr("Total")}, values;
  for (const UsageBucket& bucket : shownRows) {
    const TableCells c = _cells(bucket, in.filter, in.showHotspot, in.today);
    dates.append(c.date);
    values << c.first << c.second << c.total;
  }
  const double user = userTextScale();
  double scale = fitTextScaler(this, dates, cellStyle(), dateWidth);
  if (!values.isEmpty()) scale = minTextScaler(scale, fitTextScaler(this, values, cellStyle(), valueWidth));
  scale = minTextScaler(scale, fitTextScaler(this, _headings(in.filter, in.showHotspot), headingStyle(), valueWidth));
  // Both sortable headings are measured against the total column less 14 px, which leaves room for
  // the 12 px that the arrow of the active heading takes.
  scale = minTextScaler(scale, fitTextScaler(this, {tr("Date"), tr("Total")}, headingStyle(), totalWidth - 14));
  if (scale >= kMinColumnScale * user) return {false, scale};
  return {true, user};
}

void UsagePeriodTable::_refit() {
  tableFit = _computeFit(width());
  const double scale = tableFit.scale;
  const QFont headingFont = headingStyle().font(QFont(), scale);
  dateHeading->setTextScale(scale);
  totalHeading->setTextScale(scale);
  firstHeading->setFont(headingFont);
  secondHeading->setFont(headingFont);
  firstHeading->setVisible(!tableFit.stacked);
  secondHeading->setVisible(!tableFit.stacked);
  const double rowWidth = content()->width();
  // Stacked rows show date and total on their first line, so only those two headings stay, each
  // over its half of the row. The labels of the middle values move into the rows themselves.
  if (tableFit.stacked) {
    dateHeading->setGeometry(QRectF(kRowPadding, 0, rowWidth / 2 - kRowPadding, 28).toRect());
    totalHeading->setGeometry(QRectF(rowWidth / 2, 0, rowWidth / 2 - kRowPadding, 28).toRect());
  } else {
    const Columns c = columnsFor(rowWidth);
    dateHeading->setGeometry(QRectF(c.x[0], 0, c.w[0], 28).toRect());
    firstHeading->setGeometry(QRectF(c.x[1], 0, c.w[1], 28).toRect());
    secondHeading->setGeometry(QRectF(c.x[2], 0, c.w[2], 28).toRect());
    totalHeading->setGeometry(QRectF(c.x[3], 0, c.w[3], 28).toRect());
  }
  for (TableRow* row : rowWidgets()) row->setFit(tableFit);
}

void UsagePeriodTable::resizeEvent(QResizeEvent* event) {
  // The base class handles the event before _refit reads the content's width.
  GlassCard::resizeEvent(event);
  _refit();
}

void UsagePeriodTable::changeEvent(QEvent* event) {
  GlassCard::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) update();
}

// ---- SortHeading

SortHeading::SortHeading(const QString& label, Qt::Alignment alignment, QWidget* parent)
    : QAbstractButton(parent), alignment(alignment) {
  setText(label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

// `descending` is the table's direction and is passed to both headings; the inactive one draws no
// arrow and clears its description.
void SortHeading::setState(bool isActive, bool descending) {
  active = isActive;
  down = descending;
  setAccessibleDescription(!active ? QString() : descending ? tr("sorted descending") : tr("sorted ascending"));
  update();
}

void SortHeading::setTextScale(double value) {
  scale = value;
  update();
}

QSize SortHeading::sizeHint() const { return {60, 28}; }

void SortHeading::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  const QColor colour = active ? theme.brand.accentText : theme.mutedText();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont font = headingStyle().font(QFont(), scale);
  const QFontMetricsF metrics(font);
  const double textWidth = metrics.horizontalAdvance(text());
  // Space kept for the arrow. A right-aligned active heading 80 wide with 40 px of text starts at
  // 28, its text ends at 68 and the arrow, centred on 75, spans 71.5 to 78.5.
  const double arrow = active ? 12 : 0;
  const double left = alignment & Qt::AlignRight ? width() - textWidth - arrow : 0;
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  if (active) {
    // y grows downwards, so d = 1 puts the tip below the ends and the arrow points down; -1 turns
    // it over.
    const double cx = left + textWidth + 7, cy = height() / 2.0, d = down ? 1 : -1;
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(cx - 3.5, cy - 2 * d), QPointF(cx, cy + 2 * d));
    painter.drawLine(QPointF(cx, cy + 2 * d), QPointF(cx + 3.5, cy - 2 * d));
  }
  if (hasFocus()) {
    painter.setPen(QPen(theme.colorScheme.onSurface, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(left - 3, 3, textWidth + arrow + 6, height() - 6), 6, 6);
  }
}

void SortHeading::keyPressEvent(QKeyEvent* event) {
  // Acts on the press and returns, so the base class does not handle the same key as well. Repeats
  // of a held key are not taken as clicks, which would flip the sorting again and again.
  if (isActivateKey(event) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- TableRow

TableRow::TableRow(TableCells cells, QStringList headings, bool zebra, bool total, QWidget* parent)
    : QWidget(parent), content(std::move(cells)), headings(std::move(headings)), zebra(zebra), total(total) {
  // Ignored across, so a row never holds the card wider than its space; the width in sizeHint is
  // only nominal.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The parameter `headings` has been moved from by now, hence `this->headings`. One arg call with
  // all the texts replaces the markers in a single pass, so a "%1" inside a text would stay as it
  // is.
  setAccessibleName(tr("%1: %2 %3, %4 %5, total %6")
                        .arg(content.date, this->headings.value(0), content.first, this->headings.value(1),
                             content.second, content.total));
}

void TableRow::setFit(const TableFit& fit) {
  tableFit = fit;
  // The row's height depends on the fit, so the layout has to ask for it again.
  updateGeometry();
  update();
}

void TableRow::setOpacity(double value) {
  // Saves repaints during the fade: rows that are still waiting or already fully shown get the
  // same value on each tick.
  if (value == opacity) return;
  opacity = value;
  update();
}

QFont TableRow::_font(const TextStyle& style, double scale) const { return style.font(QFont(), scale); }

// Measures the same labels, values and three-space gap that paintEvent draws. heightForWidth and
// paintEvent both ask here, so the height reserved matches the number of lines drawn.
bool TableRow::_valuesOnOneLine(int width) const {
  const QFontMetricsF small(_font(smallStyle(), tableFit.scale));
  const QString line =
      headings.value(0) + u' ' + content.first + QStringLiteral("   ") + headings.value(1) + u' ' + content.second;
  return small.horizontalAdvance(line) <= width - 2 * kRowPadding;
}

// Must follow the spacing in paintEvent. A stacked row is 8 above, the main line, 2 between, one
// or two small lines and 10 below: with heights of 20 and 16 that is 56, or 72 with two small
// lines. The total row adds 6 for the strip that holds its divider.
int TableRow::heightForWidth(int width) const {
  const double line = QFontMetricsF(_font(cellStyle(), tableFit.scale)).height();
  if (!tableFit.stacked) return int(std::ceil(line + 16)) + (total ? 6 : 0);
  const double small = QFontMetricsF(_font(smallStyle(), tableFit.scale)).height();
  return int(std::ceil(line + small * (_valuesOnOneLine(width) ? 1 : 2) + 20)) + (total ? 6 : 0);
}

// Before the row has been given a width, 400 stands in for it.
QSize TableRow::sizeHint() const { return {200, heightForWidth(width() > 0 ? width() : 400)}; }

void TableRow::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity);
  QRectF area(rect());
  if (total) {
    painter.setPen(QPen(withOpacity(theme.colorScheme.onSurface, 0.1), 1));
    // At 0.5 a pen 1 px wide covers exactly one row of pixels; at 0 antialiasing would spread it
    // over two.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    // Everything below is laid out in `area`, so this moves both the tint and the text under the
    // divider.
    area.setTop(6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.brand.accent, 0.08));
    painter.drawRoundedRect(area, 10, 10);
  } else if (zebra) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.colorScheme.onSurface, 0.03));
    painter.drawRoundedRect(area, 8, 8);
  }
  const QFont plain = _font(cellStyle(), tableFit.scale);
  QFont bold = plain;
  bold.setWeight(QFont::Bold);
  const QColor text = theme.colorScheme.onSurface;
  const QColor totalColour = total ? theme.brand.accentText : text;
  const double lineHeight = QFontMetricsF(plain).height();
  if (!tableFit.stacked) {
    const Columns c = columnsFor(width());
    const QRectF line(0, area.top() + (area.height() - lineHeight) / 2, 0, lineHeight);
    const QString cells[4] = {content.date, content.first, content.second, content.total};
    for (int i = 0; i < 4; ++i) {
      // The table's common scale was measured in the regular weight of the cell style, so a bold
      // text, or a total that wasn't part of the measuring, may still be too wide and is shrunk
      // here on its own.
      const QFont font = shrunkToFit(i == 3 || (total && i == 0) ? bold : plain, cells[i], c.w[i]);
      painter.setFont(font);
      painter.setPen(i == 3 ? totalColour : text);
      painter.drawText(QRectF(c.x[i], line.top(), c.w[i], lineHeight),
                       (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, cells[i]);
    }
    return;
  }
  const double inner = width() - 2 * kRowPadding;
  // The offsets of 8 here and 2 further down are part of the 20 that heightForWidth adds.
  const double top = area.top() + 8;
  painter.setFont(total ? bold : plain);
  painter.setPen(text);
  painter.drawText(QRectF(kRowPadding, top, inner / 2, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, content.date);
  painter.setFont(shrunkToFit(bold, content.total, inner / 2));
  painter.setPen(totalColour);
  painter.drawText(QRectF(kRowPadding + inner / 2, top, inner / 2, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                   content.total);
  const QFont small = _font(smallStyle(), tableFit.scale);
  const double smallHeight = QFontMetricsF(small).height();
  const QString first = headings.value(0) + QChar(0x00A0) + content.first;
  const QString second = headings.value(1) + QChar(0x00A0) + content.second;
  painter.setFont(small);
  painter.setPen(theme.mutedText());
  const double y = top + lineHeight + 2;
  if (_valuesOnOneLine(width())) {
    painter.drawText(QRectF(kRowPadding, y, inner, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     first + QStringLiteral("   ") + second);
  } else {
    painter.drawText(QRectF(kRowPadding, y, inner, smallHeight), Qt::AlignLeft | Qt::AlignVCenter, first);
    painter.drawText(QRectF(kRowPadding, y + smallHeight, inner, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     second);
  }
}

// ---- ToggleSwitch

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Fixed both ways, so the row at the top of the card gives its spare width to the count and not
  // to the switch.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track(1, 2, width() - 2, height() - 4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? theme.components.switchStyle.trackOn : withOpacity(theme.colorScheme.onSurface, 0.18));
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // The thumb keeps 3 px from the track on each side. In a switch of 48 by 28 the track runs from
  // 1 to 47 and is 24 high, the thumb is 18 across, and its left edge is at 4 when off and 47 - 3
  // - 18 = 26 when on.
  const double d = track.height() - 6;
  const double x = isChecked() ? track.right() - 3 - d : track.left() + 3;
  painter.setBrush(isChecked() ? theme.components.switchStyle.thumbOn : theme.colorScheme.surface);
  painter.drawEllipse(QRectF(x, track.top() + 3, d, d));
  if (hasFocus()) {
    painter.setPen(QPen(theme.colorScheme.onSurface, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), height() / 2.0, height() / 2.0);
  }
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event) {
  // click() flips the checked state and emits `toggled`, which is how a key press reaches
  // setHideEmpty. Ignoring repeats keeps a held key from switching back and forth.
  if (isActivateKey(event) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}
