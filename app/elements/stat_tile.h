#pragma once

#include <QColor>
#include <QWidget>

// A small statistic: a 36 px circle of the colour at 14 % holding the icon (18 px, stroke 2) in the
// colour; below it the value in the medium title style, extra bold, on one line and shrunk to fit;
// below that the label in the small label style, muted, on one line, cut with an ellipsis.
class StatTile : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCircle = 36;
  static constexpr int kIconSize = 18;
  static constexpr double kIconStroke = 2;
  static constexpr double kCircleOpacity = 0.14;
  static constexpr int kCircleGap = 8;
  static constexpr int kValueGap = 2;

  StatTile(QString icon, QColor color, QString value, QString label, QWidget* parent = nullptr);

  void setValue(const QString& value);
  QString value() const { return valueText; }
  // The value's scale after shrinking to the tile's width (1 when it fits).
  double valueScale() const;
  // The label as drawn, with an ellipsis when cut.
  QString shownLabel() const;
  // What screen readers hear: the value, then the whole label.
  QString spokenText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _valueFont(double scale) const;
  QFont _labelFont() const;

  QString icon;
  QColor color;
  QString valueText;
  QString label;
};
