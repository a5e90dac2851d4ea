#include "app/elements/fitted_speed_text.h"

#include <algorithm>

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>

#include "app/elements/painted_text.h"
#include "app/elements/rolling_value.h"

namespace {

// Draws its widget scaled down from the top-left corner; the widget keeps its natural size. At full
// size it steps aside, so the rolling number paints directly instead of through a pixmap each frame.
class ScaleDown : public QGraphicsEffect {
 public:
  explicit ScaleDown(QObject* parent) : QGraphicsEffect(parent) { setEnabled(false); }

  void setScale(double value) {
    if (value == factor) return;
    factor = value;
    setEnabled(factor < 1);
    update();
  }
  double scale() const { return factor; }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QSizeF logical = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(QRectF(offset, logical * factor), pixmap, QRectF(pixmap.rect()));
    painter->restore();
  }

 private:
  double factor = 1;
};

}  // namespace

FittedSpeedText::FittedSpeedText(QWidget* parent) : QWidget(parent), text(new SpeedText(0, false, this)) {
  text->setGraphicsEffect(new ScaleDown(text));
  text->installEventFilter(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Heard once, as one text: the rate inside is its drawing.
  PaintedText::expose(this, PaintedText::Children::hidden);
  PaintedText::setText(this, text->spokenText());
}

double FittedSpeedText::scale() const { return static_cast<ScaleDown*>(text->graphicsEffect())->scale(); }

QSize FittedSpeedText::sizeHint() const { return text->sizeHint(); }

QSize FittedSpeedText::minimumSizeHint() const { return QSize(0, text->sizeHint().height()); }

void FittedSpeedText::resizeEvent(QResizeEvent*) { refit(); }

bool FittedSpeedText::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text && event->type() == QEvent::LayoutRequest) refit();
  return false;
}

void FittedSpeedText::refit() {
  PaintedText::setText(this, text->spokenText());
  if (text->sizeHint() != natural) {
    natural = text->sizeHint();
    updateGeometry();
  }
  // Room to the right keeps the wider texts met on the way to a new rate from being cut.
  text->setGeometry(0, 0, std::max(natural.width(), width()), natural.height());
  const double fits = natural.width() > 0 ? double(width()) / natural.width() : 1.0;
  static_cast<ScaleDown*>(text->graphicsEffect())->setScale(std::min(1.0, fits));
}
