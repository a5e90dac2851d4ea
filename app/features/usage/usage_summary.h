#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/theme/text_style.h"
#include "app/elements/glass_card.h"

// A one-line label that shrinks its text, never below 40 % of the user's size, so that it fits its width.
class FittedLabel : public QLabel {
  Q_OBJECT

 public:
  FittedLabel(const QString& text, TextStyle style, Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);
  void setFittedText(const QString& text);
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _fit();
  TextStyle style;
};

// The totals of a period, as the summary card shows them.
struct UsageSummary {
  bool showHotspot = false;
  bool hideMobile = false;  // the filter leaves the hotspot out
  bool hideWifi = false;    // the filter leaves Wi‑Fi and Ethernet out
  double mobile = 0, wifi = 0;
  double download = 0, upload = 0, total = 0;
  double average = 0;
  bool monthly = false;
  QString key;  // the count-up restarts whenever this changes (the period's title and the filter)
};

// The donut of the two shares, growing with the total in its centre counting up over one second.
class UsageDonut : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCountUpMs = 1000;
  static constexpr int kMinSide = 88;
  static constexpr int kMaxSide = 116;
  static constexpr double kWidthShare = 0.36;

  explicit UsageDonut(QWidget* parent = nullptr);
  void setValues(double a, double b, QColor colourA, QColor colourB, double total, const QString& key);
  double progress() const { return t; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double a = 0, b = 0, total = 0;
  QColor colourA, colourB;
  QString key;
  double t = 1;
  QVariantAnimation countUp;
};

// Each label with its value and a dot of its series colour: label and value on one line when every
// entry fits so, else every value under its label, shrunk to fit. It decides anew whenever its width
// or its entries change, since a value can outgrow the line it had.
class LegendList : public QWidget {
  Q_OBJECT

 public:
  struct Entry {
    QColor dot;
    QString label;
    QString value;
    bool operator==(const Entry&) const = default;
  };
  static constexpr int kDot = 10;
  static constexpr int kRowSlack = 26;  // the dot, its gap and the gap before the value

  explicit LegendList(QWidget* parent = nullptr);
  void setEntries(QList<Entry> entries);
  bool isOneLine() const { return oneLine; }
  // Whether every entry fits on one line in `width`: its label's widest word, its value and the slack.
  static bool fitsOneLine(const QList<Entry>& entries, const QFont& label, const QFont& value, double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Lays the entries out again when `force` or when whether they fit on one line has changed.
  void _decide(bool force);
  void _build();
  QList<Entry> entries;
  bool oneLine = true;
};

// The summary card: the donut and, beside it, the legend.
class SummaryCard : public GlassCard {
  Q_OBJECT

 public:
  explicit SummaryCard(QWidget* parent = nullptr);
  void setSummary(const UsageSummary& summary);
  UsageDonut* donut() const { return ring; }
  LegendList* legend() const { return list; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _apply();
  UsageDonut* ring;
  LegendList* list;
  UsageSummary shown;
};
