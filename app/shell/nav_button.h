#pragma once

#include <QAbstractButton>
#include <QTimer>

#include "app/shell/destinations.h"

// One destination in a navigation: its icon (with the badge dot when asked), its label and its
// selected look, in the arrangement of the navigation that holds it. A button of the keyboard's tab
// chain; Enter and Space press it. Its tooltip shows after 600 ms of hovering.
class NavButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Kind { sidebar, rail, bar };
  static constexpr int kTooltipDelayMs = 600;
  static constexpr double kStroke = 1.8;
  static constexpr double kSelectedStroke = 2.2;
  static constexpr double kSidebarTint = 0.14;

  NavButton(Kind kind, const Destination& destination, QString tooltip, QWidget* parent = nullptr);

  void setSelected(bool value);
  bool isSelected() const { return selected; }
  void setBadge(bool value);
  bool hasBadge() const { return badge; }
  // The label's text scale in the bottom bar (fitted to the narrowest room by the bar).
  void setLabelScale(double value);
  QString tooltipText() const { return tooltip; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void _paintSidebar(QPainter& painter);
  void _paintStacked(QPainter& painter);
  void _paintIcon(QPainter& painter, const QRectF& box, const QColor& color, double stroke);
  QFont _labelFont() const;

  Kind kind;
  Destination destination;
  QString tooltip;
  bool selected = false;
  bool badge = false;
  double labelScale = 1.0;
  QTimer tooltipTimer;
};
