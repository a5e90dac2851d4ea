#include "app/elements/speed_ring.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "app/core/frame_pacing.h"
#include "app/core/theme/theme.h"
#include "app/elements/ambient_motion.h"
#include "app/elements/orbit_painter.h"

// The ring behind its own cache: a new painter whose inputs match the old one costs nothing, and the
// orbit's frames above it only copy the cached picture.
class SpeedRing::RingLayer : public QWidget {
 public:
  explicit RingLayer(QWidget* parent) : QWidget(parent), painter({}) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  void show(RingPainter next) {
    const bool changed = next.shouldRepaint(painter);
    painter = std::move(next);
    if (changed) {
      cache = QPixmap();
      update();
    }
  }

  RingPainter painter;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    if (cache.isNull() || cache.size() != size() * ratio) {
      cache = QPixmap(size() * ratio);
      cache.setDevicePixelRatio(ratio);
      cache.fill(Qt::transparent);
      QPainter canvas(&cache);
      painter.paint(canvas, size());
      ++paints;
    }
    QPainter(this).drawPixmap(0, 0, cache);
  }

 private:
  QPixmap cache;
};

namespace {

QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

}  // namespace

SpeedRing::SpeedRing(Inputs inputs, QWidget* centre, QWidget* parent)
    : QWidget(parent), ringLayer(new RingLayer(this)), orbitLayer(new Orbit(QColor())), middle(centre) {
  ambient = new AmbientMotion(orbitLayer, this);
  ambient->setAttribute(Qt::WA_TransparentForMouseEvents);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  progress.animation.setDuration(kProgressMs);
  progress.animation.setEasingCurve(QEasingCurve::OutCubic);
  fraction.animation.setDuration(kFractionMs);
  fraction.animation.setEasingCurve(QEasingCurve::OutCubic);
  first.animation.setDuration(kColourMs);
  for (Glide* glide : {&progress, &fraction, &first}) {
    connect(&glide->animation, &QVariantAnimation::valueChanged, this, [this, glide](const QVariant& value) {
      glide->shown = value;
      _refresh();
    });
  }
  if (middle) middle->setParent(this);
  _apply(std::move(inputs), true);
}

void SpeedRing::setInputs(Inputs inputs) { _apply(std::move(inputs), FramePacing::reducedMotion()); }

void SpeedRing::_apply(Inputs inputs, bool atOnce) {
  in = std::move(inputs);
  const QColor error = Theme::of(this).colorScheme.error;
  const QColor firstColour = in.failed ? error : in.colours.value(0, error);
  last = in.failed ? error : in.colours.value(in.colours.size() - 1, error);
  _animate(progress, std::clamp(in.progress, 0.0, 1.0), atOnce);
  _animate(fraction, std::clamp(in.fraction, 0.0, 1.0), atOnce);
  _animate(first, firstColour, atOnce);
  ambient->setVisible(in.idle);
  _refresh();
}

void SpeedRing::_animate(Glide& glide, const QVariant& to, bool atOnce) {
  const bool running = glide.animation.state() == QAbstractAnimation::Running;
  if (running ? glide.animation.endValue() == to : glide.shown == to) return;
  glide.animation.stop();
  if (atOnce) {
    glide.shown = to;
    return;
  }
  glide.animation.setStartValue(glide.shown);
  glide.animation.setEndValue(to);
  glide.animation.start();
}

void SpeedRing::_refresh() {
  const QColor ink = Theme::of(this).colorScheme.onSurface;
  const QColor shownFirst = first.shown.value<QColor>();
  ringLayer->show(RingPainter({progress.shown.toDouble(), fraction.shown.toDouble(), shownFirst, last,
                               withOpacity(ink, kTrackOpacity), withOpacity(ink, kTickOpacity)}));
  orbitLayer->setColour(shownFirst);
}

const RingPainter& SpeedRing::ringPainter() const { return ringLayer->painter; }

int SpeedRing::ringPaintCount() const { return ringLayer->paints; }

bool SpeedRing::isAnimating() const {
  return std::ranges::any_of(std::initializer_list<const Glide*>{&progress, &fraction, &first}, [](const Glide* glide) {
    return glide->animation.state() == QAbstractAnimation::Running;
  });
}

void SpeedRing::setCentre(QWidget* centre) {
  if (middle == centre) return;
  delete middle;
  middle = centre;
  if (middle) {
    middle->setParent(this);
    middle->show();
  }
  _place();
}

QRect SpeedRing::_square() const {
  const int side = std::min(width(), height());
  return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void SpeedRing::_place() {
  const QRect square = _square();
  ringLayer->setGeometry(square);
  ambient->setGeometry(square);
  if (!middle) return;
  const int side = int(square.width() * kCentreShare);
  const int inset = (square.width() - side) / 2;
  middle->setGeometry(square.x() + inset, square.y() + inset, side, side);
  middle->raise();
}

void SpeedRing::resizeEvent(QResizeEvent*) { _place(); }

void SpeedRing::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) setInputs(in);
}
