/*
 * Keeps a blurred shadow beneath a card by watching the card's events. Changes of place, size,
 * parent, visibility or stacking lead to _follow, which moves the shadow along; the image itself
 * is made at the next paint that finds it absent or made for another size or pixel ratio.
 */
#include "app/elements/card_shadow.h"

#include <cmath>

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/elements/gaussian_blur.h"
#include "app/elements/strip_painting.h"

CardShadow::CardShadow(QWidget* card) : QWidget(card->parentWidget()), card(card) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  card->installEventFilter(this);
  // The shadow is the card's sibling, not its child, so the card's destruction does not take it
  // along.
  connect(card, &QObject::destroyed, this, [this] {
    hide();
    deleteLater();
  });
  _follow();
}

void CardShadow::setLook(QColor color, double blurRadius, double offset, double cornerRadius) {
  if (color == shadowColor && blurRadius == blur && offset == offsetY && cornerRadius == radius) return;
  shadowColor = color;
  blur = blurRadius;
  offsetY = offset;
  radius = cornerRadius;
  // paintEvent does not compare colour, blur or radius, so the image must be dropped here to be
  // made anew.
  image = {};
  _follow();
  update();
}

// A Gaussian has all but faded at three deviations: a blur of 10 gives a deviation of 6.27 and a
// reach of 19.
int CardShadow::reach() const { return int(std::ceil(3 * sigmaFor(blur))); }

void CardShadow::_follow() {
  if (!card) return;
  QWidget* parent = card->parentWidget();
  if (!parent || shadowColor.alpha() == 0) {
    hide();
    return;
  }
  // This comes before the last two calls because setParent hides the widget and stackUnder needs
  // both widgets to share a parent.
  if (parentWidget() != parent) setParent(parent);
  const int r = reach();
  setGeometry(card->geometry().adjusted(-r, -r + int(offsetY), r, r + int(offsetY)));
  setVisible(card->isVisibleTo(parent));
  stackUnder(card);
}

bool CardShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card) {
    switch (event->type()) {
      case QEvent::ParentChange:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ZOrderChange:
        _follow();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CardShadow::_render(qreal pixelRatio) {
  const QSize pixels = (QSizeF(size()) * pixelRatio).toSize();
  image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixelRatio, pixelRatio);
    QPainterPath shape;
    const int r = reach();
    // The inset by the reach on all sides gives back the card's own size.
    shape.addRoundedRect(QRectF(r, r, width() - 2 * r, height() - 2 * r), radius, radius);
    painter.fillPath(shape, shadowColor);
  }
  gaussianBlur(image, sigmaFor(blur) * pixelRatio);
  // Set after drawing, since the painter has already been scaled by hand and a ratio on the image
  // would scale it twice.
  image.setDevicePixelRatio(pixelRatio);
  imageFor = size();
  ++renderCount;
}

void CardShadow::paintEvent(QPaintEvent* event) {
  if (shadowColor.alpha() == 0) return;
  const qreal pixelRatio = devicePixelRatioF();
  if (image.isNull() || imageFor != size() || image.devicePixelRatio() != pixelRatio) _render(pixelRatio);
  QPainter painter(this);
  drawInStrips(painter, event->rect(), [&] { painter.drawImage(QPointF(0, 0), image); });
}
