#pragma once

#include <functional>

#include <QWidget>

// Makes content a keyboard-reachable button: a pointing-hand cursor, a press by the pointer or by
// Enter or Space, hover reported to a callback, and while it has keyboard focus a circular ring
// 2.5 px wide in the text colour, `focusRingOutset` beyond the content's edges (inside this element,
// which leaves room for it around the content). The content itself takes no pointer input.
class PressTarget : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kRingWidth = 2.5;

  PressTarget(QWidget* content, std::function<void()> onPress, std::function<void(bool hovered)> onHover = {},
              double focusRingOutset = 4, QWidget* parent = nullptr);

  QWidget* content() const { return body; }
  // The ring around the content, in this element's coordinates.
  QRectF focusRing() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QWidget* body;
  std::function<void()> onPress;
  std::function<void(bool)> onHover;
  double outset;
  bool pressed = false;
};
