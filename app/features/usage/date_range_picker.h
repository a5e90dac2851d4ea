#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QWidget>

#include "app/features/usage/usage_query.h"

class IconButton;
class QLabel;

// A month of days in which a range is chosen in two picks, the days between shaded. The arrows,
// Page Up and Page Down change the month; the arrow keys move the focused day, Home and End go to the
// month's first and last day, and Space picks the focused day. Enter completes a half-chosen range
// with the focused day and lets the dialog accept. Days outside the limits cannot be focused or picked.
class DateRangePicker : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 40;
  static constexpr int kWeekdayHeight = 24;
  static constexpr int kCellHeight = 34;
  static constexpr int kFooterHeight = 24;

  DateRangePicker(QDate first, QDate last, std::optional<DateRange> initial, QWidget* parent = nullptr);

  std::optional<DateRange> range() const { return chosen; }
  QDate focusDay() const { return focus; }
  QDate shownMonth() const { return month; }
  // The first pick of a range whose end is not chosen yet.
  std::optional<QDate> pendingStart() const { return anchor; }

  // Picks a day as a click does: the first pick starts a range, the second ends it.
  void pick(QDate day);
  void setFocusDay(QDate day);
  void showMonth(QDate anyDay);

  // The day under a point of the grid, if any.
  std::optional<QDate> dayAt(QPointF point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {280, sizeHint().height()}; }

 signals:
  void rangeChanged(std::optional<DateRange> range);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QDate _gridStart() const;
  QRectF _cell(int index) const;
  bool _selectable(QDate day) const;
  void _describe();
  void _updateArrows();

  QDate first, last;
  QDate month;  // the first of the month shown
  QDate focus;
  std::optional<QDate> hover;
  std::optional<QDate> anchor;
  std::optional<DateRange> chosen;
  IconButton* previous;
  IconButton* next;
  QLabel* status;
};

// Shows the picker in the App's dialog frame; the chosen range, or none when cancelled.
QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* context, QDate first, QDate last,
                                                    std::optional<DateRange> initial);
