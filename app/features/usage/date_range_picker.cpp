/*
 * Lets the user choose a range of days on a month grid that the widget paints and hit-tests
 * itself. Mouse and keyboard both end in pick and setFocusDay, which update the state, refresh the
 * texts through _describe and ask for a repaint. While anchor is set a range is half chosen and
 * chosen is empty; the second pick swaps that round. The focused day stays within the limits and
 * inside the month shown, so whatever moves one must move the other. pickDateRange puts the widget
 * in a dialog and keeps the latest range outside it until the dialog has closed.
 */
#include "app/features/usage/date_range_picker.h"

#include <algorithm>
#include <memory>

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_dialog.h"
#include "app/elements/icon_button.h"
#include "app/features/usage/usage_controls.h"

namespace {

constexpr int kColumns = 7;
constexpr int kRows = 6;

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// Scales the alpha the colour already has instead of replacing it: an alpha of 0.5 with an opacity
// of 0.4 gives 0.2.
QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

QDate firstOfMonth(QDate day) { return QDate(day.year(), day.month(), 1); }

// The year is left out of the first date when both dates share it, and a single day is written
// once.
QString rangeText(const DateRange& range) {
  const QString pattern = range.start.year() == range.end.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM y");
  if (range.start == range.end) return formatDay(range.start, QStringLiteral("d MMM y"));
  return formatDay(range.start, pattern) + QStringLiteral(" \u2013 ") + formatDay(range.end, QStringLiteral("d MMM y"));
}

}  // namespace

DateRangePicker::DateRangePicker(QDate first, QDate last, std::optional<DateRange> initial, QWidget* parent)
    : QWidget(parent),
      first(first),
      last(std::max(first, last)),
      previous(new IconButton(QStringLiteral("chevron-left"), tr("Previous month"), this)),
      next(new IconButton(QStringLiteral("chevron-right"), tr("Next month"), this)),
      status(new QLabel(this)) {
  setObjectName(QStringLiteral("date-range-picker"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events would arrive only while a button is held, and the shading could
  // not follow the mouse.
  setMouseTracking(true);
  // An initial range with either end outside the limits is dropped whole, not trimmed.
  if (initial && _selectable(initial->start) && _selectable(initial->end)) chosen = initial;
  // The member is named explicitly because the parameter of the same name may lie before first,
  // while the member has been raised to it.
  focus = chosen ? chosen->end : this->last;
  month = firstOfMonth(focus);
  status->setAlignment(Qt::AlignCenter);
  status->setForegroundRole(QPalette::PlaceholderText);
  status->setFont(types().bodyMedium.font(QFont(), userTextScale()));
  connect(previous, &QAbstractButton::clicked, this, [this] { showMonth(month.addMonths(-1)); });
  connect(next, &QAbstractButton::clicked, this, [this] { showMonth(month.addMonths(1)); });
  _updateArrows();
  _describe();
}

bool DateRangePicker::_selectable(QDate day) const { return day.isValid() && day >= first && day <= last; }

// Handles both picks. The first sets anchor and announces that there is no range; the second puts
// the two days in order, so the 10th followed by the 4th gives the 4th to the 10th. The same day
// twice gives a range of one day, and a third pick starts over. A day outside the limits changes
// nothing.
void DateRangePicker::pick(QDate day) {
  if (!_selectable(day)) return;
  setFocusDay(day);
  if (!anchor) {
    anchor = day;
    chosen.reset();
  } else {
    chosen = DateRange{std::min(*anchor, day), std::max(*anchor, day)};
    anchor.reset();
  }
  emit rangeChanged(chosen);
  // setFocusDay has already described the state from before this pick, so the texts must be
  // refreshed once more.
  _describe();
  update();
}

// Clamps instead of refusing, so a key that would step past a limit stops on the limit. The month
// follows the day when the day leaves it.
void DateRangePicker::setFocusDay(QDate day) {
  focus = std::clamp(day, first, last);
  if (firstOfMonth(focus) != month) {
    month = firstOfMonth(focus);
    _updateArrows();
  }
  _describe();
  update();
}

void DateRangePicker::showMonth(QDate anyDay) {
  // Clamping the first days of the months, not the days themselves, keeps a month reachable when
  // only part of it lies within the limits.
  const QDate target = std::clamp(firstOfMonth(anyDay), firstOfMonth(first), firstOfMonth(last));
  if (target == month) return;
  month = target;
  // The focused day keeps its day of the month where it can.
  const int dayOfMonth = std::min(focus.day(), month.daysInMonth());
  // From 31 January to April the focus lands on the 30th. If the earliest day allowed is 10 March,
  // going back to March from 5 April lands on the 10th, still inside the month shown.
  focus = std::clamp(QDate(month.year(), month.month(), dayOfMonth), first, last);
  _updateArrows();
  _describe();
  update();
}

void DateRangePicker::_updateArrows() {
  previous->setEnabled(month > firstOfMonth(first));
  next->setEnabled(month < firstOfMonth(last));
}

// Weeks start on Sunday, as in the App's English (United States) locale.
QDate DateRangePicker::_gridStart() const { return month.addDays(-(month.dayOfWeek() % 7)); }

// Cells are numbered row by row from the top left: index 9 is the third column of the second row.
// Painting and hit-testing both use this, so they cannot drift apart.
QRectF DateRangePicker::_cell(int index) const {
  const double cellWidth = width() / double(kColumns);
  const double top = kHeaderHeight + kWeekdayHeight;
  return QRectF((index % kColumns) * cellWidth, top + (index / kColumns) * kCellHeight, cellWidth, kCellHeight);
}

std::optional<QDate> DateRangePicker::dayAt(QPointF point) const {
  // Six rows are enough for every month: at most 6 days before the 1st plus 31 days make 37 of the
  // 42 cells.
  for (int i = 0; i < kColumns * kRows; ++i) {
    if (!_cell(i).contains(point)) continue;
    const QDate day = _gridStart().addDays(i);
    // Cells of the neighbouring months are left blank, so they count as no day. A day returned
    // here may still lie outside the limits; callers have to check that.
    if (day.month() != month.month()) return std::nullopt;
    return day;
  }
  return std::nullopt;
}

QSize DateRangePicker::sizeHint() const {
  return {320, kHeaderHeight + kWeekdayHeight + kRows * kCellHeight + kFooterHeight};
}

// The arrows and the status line are placed by hand around the painted grid, with the same height
// constants that the grid uses.
void DateRangePicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int button = previous->sizeHint().width();
  previous->setGeometry(0, (kHeaderHeight - button) / 2, button, button);
  next->setGeometry(width() - button, (kHeaderHeight - button) / 2, button, button);
  status->setGeometry(0, height() - kFooterHeight, width(), kFooterHeight);
}

// Writes the state into the status line and the accessible texts. It has to run after any change
// of month, focus, anchor or chosen, since nothing else keeps these texts up to date.
void DateRangePicker::_describe() {
  QString state;
  if (anchor)
    state = tr("From %1; choose the last day").arg(formatDay(*anchor, QStringLiteral("d MMM y")));
  else if (chosen)
    state = rangeText(*chosen);
  else
    state = tr("Choose the first day");
  status->setText(state);
  status->setAccessibleName(state);
  setAccessibleName(tr("Calendar, %1").arg(formatDay(month, QStringLiteral("MMMM y"))));
  const bool inRange = chosen && focus >= chosen->start && focus <= chosen->end;
  setAccessibleDescription(formatDay(focus, QStringLiteral("EEEE, d MMMM y")) +
                           (inRange ? tr(", in the chosen range") : QString()));
  // The day cells are painted, not widgets, so a screen reader learns of a new focused day only
  // through the description of the whole calendar.
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
  }
}

// Draws the header, the weekday names and the days. Within a cell the order matters: the band lies
// under the disc, the disc under the focus ring, and the number on top.
void DateRangePicker::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  const QColor text = theme.colorScheme.onSurface;
  const QColor accent = theme.brand.accent;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  painter.setFont(types().titleMedium.withWeight(QFont::Bold).font(QFont(), userTextScale()));
  painter.setPen(text);
  painter.drawText(QRectF(0, 0, width(), kHeaderHeight), Qt::AlignCenter, formatDay(month, QStringLiteral("MMMM y")));

  const QFont small = types().labelMedium.withWeight(QFont::Bold).font(QFont(), userTextScale());
  painter.setFont(small);
  painter.setPen(theme.mutedText());
  const double cellWidth = width() / double(kColumns);
  // The names are taken from the first seven days of the grid, so they match the columns below
  // them.
  for (int c = 0; c < kColumns; ++c)
    painter.drawText(QRectF(c * cellWidth, kHeaderHeight, cellWidth, kWeekdayHeight), Qt::AlignCenter,
                     formatDay(_gridStart().addDays(c), QStringLiteral("EEEEEE")));

  // With the first day picked, the shading follows the day under the mouse, else the focused one.
  std::optional<DateRange> shaded = chosen;
  if (anchor) {
    const QDate other = hover.value_or(focus);
    shaded = DateRange{std::min(*anchor, other), std::max(*anchor, other)};
  }
  const QFont dayFont = types().bodyMedium.font(QFont(), userTextScale());
  QFont boldFont = dayFont;
  boldFont.setWeight(QFont::Bold);
  const QDate today = QDate::currentDate();
  for (int i = 0; i < kColumns * kRows; ++i) {
    const QDate day = _gridStart().addDays(i);
    if (day.month() != month.month()) continue;
    const QRectF cell = _cell(i);
    const QRectF disc(cell.center().x() - 16, cell.center().y() - 16, 32, 32);
    const bool ends = shaded && (day == shaded->start || day == shaded->end);
    if (shaded && day >= shaded->start && day <= shaded->end) {
      QRectF band(cell.left(), disc.top(), cell.width(), disc.height());
      // At either end the band stops at the middle of the cell, under the disc. For a range of one
      // day both cuts apply and the band has no width.
      if (day == shaded->start) band.setLeft(cell.center().x());
      if (day == shaded->end) band.setRight(cell.center().x());
      painter.fillRect(band, withOpacity(accent, 0.18));
    }
    if (ends || day == anchor) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(theme.brand.fill);
      painter.drawEllipse(disc);
    }
    // The ring is one pixel larger than the disc on each side, so it stays visible around a picked
    // day.
    if (day == focus && hasFocus()) {
      painter.setPen(QPen(text, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(disc.adjusted(-1, -1, 1, 1));
    }
    const bool selectable = _selectable(day);
    painter.setFont(day == today ? boldFont : dayFont);
    painter.setPen(ends || day == anchor ? theme.brand.onFill
                                         : (selectable ? text : withOpacity(theme.mutedText(), 0.4)));
    painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
  }
}

// Moves go through setFocusDay, which keeps them within the limits and turns the month when
// needed. Handled keys are accepted so that they do not travel on to the parent.
void DateRangePicker::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      setFocusDay(focus.addDays(-1));
      break;
    case Qt::Key_Right:
      setFocusDay(focus.addDays(1));
      break;
    case Qt::Key_Up:
      setFocusDay(focus.addDays(-7));
      break;
    case Qt::Key_Down:
      setFocusDay(focus.addDays(7));
      break;
    case Qt::Key_PageUp:
      // addMonths shortens the day where the month is too short: 31 May goes to 30 April.
      setFocusDay(focus.addMonths(-1));
      break;
    case Qt::Key_PageDown:
      setFocusDay(focus.addMonths(1));
      break;
    case Qt::Key_Home:
      setFocusDay(QDate(focus.year(), focus.month(), 1));
      break;
    case Qt::Key_End:
      setFocusDay(QDate(focus.year(), focus.month(), focus.daysInMonth()));
      break;
    case Qt::Key_Space:
      pick(focus);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Completes a half-chosen range, then goes on to the dialog, which accepts.
      if (anchor) pick(focus);
      // Ignoring the event passes it to the parent widget, which is how the dialog gets to see
      // Enter.
      event->ignore();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void DateRangePicker::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (const std::optional<QDate> day = dayAt(event->position())) pick(*day);
}

void DateRangePicker::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<QDate> day = dayAt(event->position());
  // A day that cannot be picked counts as no hover, so neither the hand cursor nor the shading
  // reaches past the limits.
  const std::optional<QDate> shown = day && _selectable(*day) ? day : std::nullopt;
  if (shown == hover) return;
  hover = shown;
  setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The hovered day shows in the painting only while a range is half chosen; at other times a
  // repaint would change nothing.
  if (anchor) update();
}

void DateRangePicker::leaveEvent(QEvent*) {
  // The shading falls back to the focused day once the mouse has gone.
  hover.reset();
  if (anchor) update();
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* context, QDate first, QDate last,
                                                    std::optional<DateRange> initial) {
  auto* picker = new DateRangePicker(first, last, initial);
  // The dialog owns the picker and may delete it as soon as it closes: the range is kept apart.
  auto result = std::make_shared<std::optional<DateRange>>(picker->range());
  // The lambda shares ownership of the result, so the value outlives the picker.
  QObject::connect(picker, &DateRangePicker::rangeChanged, picker,
                   [result](std::optional<DateRange> range) { *result = range; });
  DialogOptions options;
  options.content = picker;
  // Focus is asked for on the next turn of the event loop, after the dialog has been started
  // below. With the picker as context, the call is dropped if the picker is gone by then.
  QTimer::singleShot(0, picker, [picker] { picker->setFocus(Qt::OtherFocusReason); });
  QList<DialogAction<bool>> actions;
  actions.append({QStringLiteral("Apply"), true, true});
  actions.append({QStringLiteral("Cancel"), false});
  QCoro::Task<std::optional<bool>> dialog =
      showAppDialog<bool>(context, actions, QStringLiteral("calendar"), QStringLiteral("Choose dates"), options);
  const std::optional<bool> apply = co_await std::move(dialog);
  // A dialog that closes without an answer counts as cancelled.
  if (!apply.value_or(false)) co_return std::nullopt;
  // This is also empty when Apply is chosen after only the first pick, because that pick cleared
  // the range.
  co_return *result;
}
