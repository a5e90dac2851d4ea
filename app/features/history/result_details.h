#pragma once

#include <QLabel>
#include <QList>
#include <QWidget>

#include "app/core/test_unit.h"
#include "app/data/speed_test_result.h"
#include "app/elements/action_button.h"

class QGridLayout;

// A result as seven lines of text: the heading line with date and time, download, upload, ping, jitter,
// connection and server.
QString resultAsText(const SpeedTestResult& result, TestUnit unit, bool use24h);

// "Cloudflare", followed by " · " and the city of the result's data centre when it has one.
QString serverText(const SpeedTestResult& result);

// The details of one result: a heading with the date and time, then one row per measurement (the
// latency under load and its added delay only when measured), a divider, and the connection, server,
// address (when known) and data used. Rows lay the label out
// beside its value, or above it when the width is under 300 × the user's text scale (taken 1 … 2).
// All text can be selected with the pointer and copied.
class ResultDetails : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStackBelow = 300;
  static constexpr int kIconSize = 20;

  // The value's own colour, from the theme; the icon is muted without one.
  enum class Tint { none, download, upload };
  struct Row {
    Row(QString icon, QString label, QString value, Tint tint = Tint::none, QString description = {})
        : icon(std::move(icon)),
          label(std::move(label)),
          value(std::move(value)),
          tint(tint),
          description(std::move(description)) {}

    QString icon;
    QString label;
    QString value;
    Tint tint;
    QString description;  // what the value means, as its tooltip and accessible description
  };

  ResultDetails(const SpeedTestResult& result, TestUnit unit, QWidget* parent = nullptr);

  QString heading() const;
  const QList<Row>& rows() const { return table; }
  bool isStacked() const { return stacked; }
  // Whether rows stack at `width`.
  static bool stacksAt(double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _build();
  static QList<Row> _measurementRows(const SpeedTestResult& result, TestUnit unit);
  static QList<Row> _connectionRows(const SpeedTestResult& result);

  QLabel* headingLabel;
  QWidget* rowsBox = nullptr;
  QList<QLabel*> labels;  // beside their values, at most half the width
  QList<Row> table;
  qsizetype dividerAfter;  // the number of measurement rows
  bool stacked = false;
  bool built = false;
};

// "Share result" with the share icon, as a filled tonal button or as a text button; it opens the share
// dialog for the result in the given unit.
class ShareButton : public ActionButton {
  Q_OBJECT

 public:
  ShareButton(const SpeedTestResult& result, TestUnit unit, bool filled, QWidget* parent = nullptr);
};
