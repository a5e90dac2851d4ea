#pragma once

#include <functional>

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "app/elements/glass_card.h"
#include "app/features/usage/usage_query.h"

class AppIcon;
class OneLineText;
class ValueSwitcher;

// A rounded choice with an optional icon: selected, its background is its series colour at 18 % and
// its label bold in the series' text colour. A press by pointer, Enter or Space.
class ChoiceChip : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr double kSelectedOpacity = 0.18;
  static constexpr int kHeight = 36;
  static constexpr int kIconSize = 16;

  ChoiceChip(const QString& label, const QString& icon = {}, QWidget* parent = nullptr);

  void setSelected(bool value);
  bool isSelected() const { return selected; }
  // The series colour and its readable text colour; the accent when none is set.
  void setTone(QColor tone, QColor text);
  void setTextScale(double value);
  void setRadius(double value) { radius = value; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFont _font() const;

  QString iconName;
  bool selected = false;
  QColor toneColour, textColour;
  double textScale = 1;
  double radius = 12;
};

// The four periods in one row of equal chips, labels shrunk together so that the widest fits.
class PeriodChips : public QWidget {
  Q_OBJECT

 public:
  explicit PeriodChips(QWidget* parent = nullptr);
  void setPeriod(UsagePeriod period);
  ChoiceChip* chip(UsagePeriod period) const { return chips[int(period)]; }

 signals:
  void picked(UsagePeriod period);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _fit();
  QList<ChoiceChip*> chips;
};

// Steps the period back and forth, with the period's title between the two arrows. For a custom
// range the arrows are off and the title opens the date-range picker.
class PeriodNavigator : public GlassCard {
  Q_OBJECT

 public:
  explicit PeriodNavigator(QWidget* parent = nullptr);
  void setQuery(const UsageQuery& query);

  QAbstractButton* previousButton() const { return previous; }
  QAbstractButton* nextButton() const { return next; }
  QAbstractButton* titleButton() const { return title; }

 signals:
  void stepped(int by);
  void pickRange();

 private:
  QAbstractButton* previous;
  QAbstractButton* next;
  QAbstractButton* title;
  ValueSwitcher* titleText;
  bool custom = false;
};

// "All", "Hotspot" and "Wi‑Fi & Ethernet", wrapping onto a second line when the row has no room.
class NetFilterChips : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGap = 8;

  explicit NetFilterChips(QWidget* parent = nullptr);
  void setFilter(NetFilter filter);
  ChoiceChip* chip(NetFilter filter) const { return chips[int(filter)]; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void picked(NetFilter filter);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Places the chips in rows of `width`; returns the height used.
  int _flow(int width, bool apply) const;
  void _tone();
  QList<ChoiceChip*> chips;
};

// The chart and table segments of the header.
class ViewToggle : public QWidget {
  Q_OBJECT

 public:
  explicit ViewToggle(QWidget* parent = nullptr);
  void setTable(bool table);
  ChoiceChip* segment(bool table) const { return table ? tableSegment : chartSegment; }

 signals:
  void picked(bool table);

 private:
  ChoiceChip* chartSegment;
  ChoiceChip* tableSegment;
};
