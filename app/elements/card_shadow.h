#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

// The shadow a card casts: a sibling laid just beneath the card, as large as the card plus the blur's
// reach, that draws a blurred rounded rectangle made once per size, colour and pixel ratio. A graphics
// effect on the card would instead render the whole card off-screen and blur it again whenever
// anything inside it moves, which costs a live screen most of its time.
class CardShadow : public QWidget {
  Q_OBJECT

 public:
  // Follows `card` (its parent, place, visibility and stacking) from now on.
  explicit CardShadow(QWidget* card);

  void setLook(QColor color, double blur, double offsetY, double radius);
  QColor color() const { return shadowColor; }
  // How far the blur reaches beyond the card's edge.
  int reach() const;
  // Times the blurred image was made; for tests.
  int renderings() const { return renderCount; }

  // Gaussian deviation of a blur given as a radius, the convention the App's shadows are specified in.
  static double sigmaFor(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _follow();
  void _render(qreal pixelRatio);

  QPointer<QWidget> card;
  QColor shadowColor = Qt::transparent;
  double blur = 0;
  double offsetY = 0;
  double radius = 0;
  QImage image;
  QSize imageFor;
  int renderCount = 0;
};
