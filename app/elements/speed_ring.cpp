#include "app/elements/speed_ring.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QEvent>
#include <QPainter>
#include <QRegion>

#include "app/core/frame_pacing.h"
#include "app/core/theme/theme.h"
#include "app/elements/ambient_motion.h"
#include "app/elements/orbit_painter.h"

// The ring behind its own cache: a new painter whose inputs match the old one costs nothing, and the
// orbit's frames above it only copy the cached picture. While the arc moves, each frame draws again
// only the stretch around its head and the ticks lit or put out: the track is kept as an image until
// its colour changes, and so is the blurred glow until the arc has outgrown it. A ring at rest gets a
// glow of its exact progress.
class SpeedRing::RingLayer : public QWidget {
 public:
  explicit RingLayer(QWidget* parent) : QWidget(parent), painter({}) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  void show(RingPainter next, bool settled) {
    const RingPainter previous = std::exchange(painter, std::move(next));
    const std::optional<QRectF> change = painter.progressChange(previous, size());
    if (!change) {  // new colours: everything, the glow too, is drawn anew
      glow = {};
      cache = QPixmap();
      update();
      return;
    }
    QRectF area = *change;
    if (!painter.glowFits(glowProgress, size()) || (settled && glowProgress != painter.glowProgress())) glow = {};
    // Until the next paint blurs a new glow, the cache still shows the one of `glowProgress`.
    if (glow.image.isNull()) area |= painter.glowChange(glowProgress, size());
    if (area.isEmpty()) return;
    stale += area.toAlignedRect();
    update(area.toAlignedRect());
  }

  RingPainter painter;
  int paints = 0;
  int glowPaints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    if (cache.isNull() || cache.size() != size() * ratio) {
      cache = QPixmap(size() * ratio);
      cache.setDevicePixelRatio(ratio);
      cache.fill(Qt::transparent);  // also gives the pixmap its alpha channel
      _render(rect(), ratio);
    } else if (!stale.isEmpty()) {
      _render(stale, ratio);
    }
    stale = QRegion();
    QPainter(this).drawPixmap(0, 0, cache);
  }

 private:
  // Draws the ring anew inside `area` of the cache.
  void _render(const QRegion& area, qreal ratio) {
    QPainter canvas(&cache);
    canvas.setClipRegion(area);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(rect(), Qt::transparent);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.drawImage(0, 0, _track(ratio));
    _glow(ratio).paint(canvas);
    painter.paintArc(canvas, size(), area.boundingRect());
    painter.paintTicks(canvas, size(), area.boundingRect());
    ++paints;
  }

  const QImage& _track(qreal ratio) {
    const QColor colour = painter.inputs().track;
    if (track.isNull() || track.size() != size() * ratio || trackFor != colour) {
      track = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
      track.setDevicePixelRatio(ratio);
      track.fill(Qt::transparent);
      QPainter canvas(&track);
      painter.paintTrack(canvas, size());
      trackFor = colour;
    }
    return track;
  }

  // The glow blurred for the painter's progress, kept until the arc outgrows it or the layer's size or
  // pixel ratio changes.
  const Blurred& _glow(qreal ratio) {
    if (glow.image.isNull() || glowCanvas != std::pair(size(), ratio)) {
      glow = painter.glow(size(), ratio);
      glowProgress = painter.glowProgress();
      glowCanvas = {size(), ratio};
      if (!glow.image.isNull()) ++glowPaints;
    }
    return glow;
  }

  QPixmap cache;
  QRegion stale;  // where the cache no longer shows the painter's ring
  QImage track;
  QColor trackFor;
  Blurred glow;
  std::pair<QSize, qreal> glowCanvas;
  double glowProgress = 0;  // of the glow the cache shows; 0 for none
};

namespace {

QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

}  // namespace

SpeedRing::SpeedRing(Inputs inputs, QWidget* centre, QWidget* parent)
    : QWidget(parent),
      frames(this,
             [this](std::chrono::milliseconds) {
               if (!isAnimating()) frames.stop();
               _refresh();
             }),
      ringLayer(new RingLayer(this)),
      orbitLayer(new Orbit(QColor())),
      middle(centre) {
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
      if (!frames.isActive()) frames.start();
    });
    connect(&glide->animation, &QVariantAnimation::finished, this, [this] { _refresh(); });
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
                               withOpacity(ink, kTrackOpacity), withOpacity(ink, kTickOpacity)}),
                  !isAnimating());
  orbitLayer->setColour(shownFirst);
}

const RingPainter& SpeedRing::ringPainter() const { return ringLayer->painter; }

int SpeedRing::ringPaintCount() const { return ringLayer->paints; }

int SpeedRing::glowPaintCount() const { return ringLayer->glowPaints; }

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
