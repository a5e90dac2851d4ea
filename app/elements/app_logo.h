#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

class QPainter;

// The App's logo drawn at run time: an orange gradient tile with a white speedometer (a gauge arc at
// 72 %, a needle and a hub) above a white display panel reading "042" in red seven-segment digits. It
// depends only on the side, the shorter side of the canvas, and is drawn from the top-left corner.
class AppLogoPainter {
 public:
  // The lengths that follow from the side `s`.
  struct Metrics {
    double gaugeStroke;  // the gauge's arc width
    double digitWidth;
    double digitHeight;
    double digitStroke;
  };
  static Metrics metrics(double side);

  void paint(QPainter& painter, QSizeF size) const;
  // One configuration everywhere, so a new painter never needs a repaint.
  bool shouldRepaint(const AppLogoPainter&) const { return false; }

  // The segments of digit `digit` (0..9) centred at `centre`, `width` by `height`, as one path of
  // lines.
  static QPainterPath _sevenSegment(int digit, QPointF centre, double width, double height);

 private:
  static void _paintBackground(QPainter& painter, double side);
  static void _paintGlyph(QPainter& painter, double side);
};

// The logo as a box of `side` × `side` logical pixels with rounded corners (radius 0.28 × side). The
// picture is made once per size and pixel ratio and then only copied.
class AppLogo : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kCornerShare = 0.28;

  explicit AppLogo(int side, QWidget* parent = nullptr);

  // The picture: the logo in its rounded square, `side` logical pixels at pixel ratio `ratio`. The
  // application icon is drawn from it too.
  static QImage picture(int side, qreal ratio);

  void setSide(int side);
  int side() const { return length; }
  // How many times the picture has been drawn.
  int renderCount() const { return renders; }

  QSize sizeHint() const override { return {length, length}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QImage _cornerMask(int side, QSize pixels, qreal ratio);

  int length;
  QPixmap cache;
  int renders = 0;
};
