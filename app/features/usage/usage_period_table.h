#pragma once

#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantAnimation>

#include "app/core/theme/text_style.h"
#include "app/elements/glass_card.h"
#include "app/features/usage/usage_query.h"

class QLabel;
class QVBoxLayout;
class SortHeading;
class TableRow;
class ToggleSwitch;

// The texts of one table row: the date, the two value columns and the total.
struct TableCells {
  QString date, first, second, total;
};

// How the table is drawn: four columns at a text scale, or stacked at the user's scale.
struct TableFit {
  bool stacked = false;
  double scale = 1;
};

// The period's buckets as a sortable table: date, two value columns (the two kinds of network, or the
// two directions) and the total, with a count line, a switch that hides empty rows, zebra rows that
// fade in one after another and a total row. A card too narrow for four columns at 80 % of the
// user's text size stacks each row's values under its date.
class UsagePeriodTable : public GlassCard {
  Q_OBJECT

 public:
  enum class SortColumn { date, total };

  struct Inputs {
    std::vector<UsageBucket> buckets;
    NetFilter filter = NetFilter::all;
    bool showHotspot = false;
    QDate today = QDate::currentDate();
    QString title;  // the period's title; a new title, filter or hotspot flag resets sorting and hiding

    bool operator==(const Inputs&) const = default;
  };

  static constexpr int kFadeMs = 250;
  static constexpr int kStaggerMs = 18;
  static constexpr int kStaggerCap = 20;
  static constexpr int kCellGap = 6;
  static constexpr int kWidthLess = 46;  // of the card's width, for the cells
  static constexpr double kMinColumnScale = 0.8;
  static constexpr int kDateShare = 13, kValueShare = 9, kTotalShare = 10, kShares = 41;

  explicit UsagePeriodTable(QWidget* parent = nullptr);
  void setInputs(Inputs inputs);

  SortColumn sortColumn() const { return column; }
  bool isDescending() const { return descending; }
  bool hidesEmpty() const { return hideEmpty; }
  void sortBy(SortColumn which);
  void setHideEmpty(bool value);

  // The rows shown, in order.
  const std::vector<UsageBucket>& rows() const { return shownRows; }
  QString countLine() const;
  const TableFit& fit() const { return tableFit; }
  QList<TableRow*> rowWidgets() const;

  static std::vector<UsageBucket> _rows(const std::vector<UsageBucket>& buckets, NetFilter filter, SortColumn by,
                                        bool descending, bool hideEmpty);
  static QString _dateCell(const UsageBucket& bucket, QDate today);
  static QString _countLine(std::size_t count, bool monthly);
  // The two value headings.
  static QStringList _headings(NetFilter filter, bool showHotspot);
  static TableCells _cells(const UsageBucket& bucket, NetFilter filter, bool showHotspot, QDate today);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _refit();
  void _showHeadings();
  TableFit _computeFit(double cardWidth) const;
  bool _splitValues() const;

  Inputs in;
  SortColumn column = SortColumn::date;
  bool descending = true;
  bool hideEmpty = true;
  std::vector<UsageBucket> shownRows;
  TableFit tableFit;

  QLabel* count;
  ToggleSwitch* hideSwitch;
  QWidget* headings;
  SortHeading* dateHeading;
  SortHeading* totalHeading;
  QLabel* firstHeading;
  QLabel* secondHeading;
  QWidget* rowsBox;
  QVBoxLayout* rowsLayout;
  QLabel* emptyText;
  TableRow* totalRow;
  QVariantAnimation fade;
};

// A heading that sorts the table: accent-coloured with an arrow while it is the sort column.
class SortHeading : public QAbstractButton {
  Q_OBJECT

 public:
  SortHeading(const QString& label, Qt::Alignment alignment, QWidget* parent = nullptr);
  void setState(bool active, bool descending);
  void setTextScale(double value);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Qt::Alignment alignment;
  bool active = false;
  bool down = true;
  double scale = 1;
};

// One row of the table, painted: in columns, or stacked with the two values beneath the date.
class TableRow : public QWidget {
  Q_OBJECT

 public:
  TableRow(TableCells cells, QStringList headings, bool zebra, bool total, QWidget* parent = nullptr);
  void setFit(const TableFit& fit);
  void setOpacity(double value);
  const TableCells& cells() const { return content; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font(const TextStyle& style, double scale) const;
  bool _valuesOnOneLine(int width) const;
  TableCells content;
  QStringList headings;
  bool zebra;
  bool total;
  TableFit tableFit;
  double opacity = 1;
};

// An on/off switch: a white thumb on the accent track when on.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
