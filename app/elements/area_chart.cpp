#include "app/elements/area_chart.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>

#include "app/core/theme/theme.h"
#include "app/elements/strip_painting.h"

namespace {

double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }

QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

// Screen readers see a chart that has a label as an image with that label, and skip one without.
class ChartAccessible : public QAccessibleWidget {
 public:
  explicit ChartAccessible(AreaChart* chart) : QAccessibleWidget(chart), chart(chart) {}
  QAccessible::Role role() const override { return chart->inputs().label ? QAccessible::Graphic : QAccessible::NoRole; }
  QAccessible::State state() const override {
    QAccessible::State result = QAccessibleWidget::state();
    if (!chart->inputs().label) result.invisible = true;
    return result;
  }

 private:
  AreaChart* chart;
};

QAccessibleInterface* chartAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(AreaChart::staticMetaObject.className())) return nullptr;
  auto* chart = qobject_cast<AreaChart*>(object);
  return chart ? new ChartAccessible(chart) : nullptr;
}

}  // namespace

AreaChart::AreaChart(Inputs inputs, QWidget* parent)
    : QWidget(parent), in(std::move(inputs)), ticker(this, [this](std::chrono::milliseconds e) { _tick(e); }) {
  static const bool factoryInstalled = (QAccessible::installFactory(chartAccessible), true);
  Q_UNUSED(factoryInstalled);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  from = to = _computeMax(in);
  _keepSlideImage();
  _describe();
}

void AreaChart::setInputs(Inputs inputs) {
  const bool newData = inputs.series != in.series;
  const bool newLook = inputs.colours != in.colours || inputs.grid != in.grid || inputs.slide != in.slide;
  const double top = _computeMax(inputs);
  in = std::move(inputs);
  _keepSlideImage();
  _describe();
  // Only new samples slide the curves and only a new top glides; a rebuild that brings neither (a
  // new label, a theme's colours) leaves the motion where it is, so the graph never jumps back. A
  // sample that leaves the series as they were (an idle link's zeros) would slide an identical
  // picture, so nothing moves and nothing is drawn.
  if (!newData && top == to) {
    if (!newLook) return;
    ++drawing;
    cachedTop.reset();
    update();
    return;
  }
  // A sample arriving a frame before the glide's end leaves the shown top a hair off the new one;
  // gliding that hair would draw paths for a whole second without moving a pixel.
  from = _sameOnScreen(shownTop(), top) ? top : shownTop();
  to = top;
  ++drawing;
  cachedTop.reset();
  // Without a slide or a new top there is nothing to animate: the new data shows at once.
  const bool still = !in.slide && from == to;
  if (still || FramePacing::reducedMotion()) {
    t = 1;
    ticker.stop();
  } else {
    t = 0;
    ticker.start();
  }
  update();
}

const AreaChart::Inputs& AreaChart::inputs() const { return in; }

void AreaChart::_keepSlideImage() {
  if (in.slide && !slideImage) slideImage.emplace();
  if (!in.slide) slideImage.reset();
}

bool AreaChart::_sameOnScreen(double a, double b, double withinPx) const {
  if (a == b) return true;
  const double span = std::max(0.0, height() - 2 * kInset);
  return std::abs(a - b) / std::max(std::abs(a), std::abs(b)) * span < withinPx;
}

void AreaChart::_tick(std::chrono::milliseconds elapsed) {
  t = std::min(1.0, double(elapsed.count()) / kGlideMs);
  if (t >= 1) ticker.stop();
  // The image lands on whole device pixels, and a slide moves about a third of one a frame: a frame
  // whose image would land where the last one did changes nothing on screen.
  if (lastUsedImage && from == to && _imageLeft(1 - t, devicePixelRatioF()) == shownImageLeft) return;
  // The end of a glide creeps: most of its frames would move a still chart's curves by a fraction of a
  // pixel, and are drawn only once those add up to half of one. The last frame shows the exact top.
  if (!in.slide && t < 1 && _sameOnScreen(shownTop(), drawnTop, kGlideStepPx)) return;
  update();
}

int AreaChart::_imageLeft(double shift, qreal ratio) const {
  const double step = _step(in.series.isEmpty() ? 0 : in.series.first().size(), width(), true);
  const double pad = std::ceil(step * ratio) / ratio;
  return int(std::lround((shift * step - pad) * ratio));
}

void AreaChart::_describe() {
  const QString name = in.label.value_or(QString());
  if (name == accessibleName()) return;
  setAccessibleName(name);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

// At rest the top is exactly `to`: the blend's rounding must not make a steady top look as if it moved.
double AreaChart::shownTop() const { return t >= 1 ? to : from + (to - from) * easeOutCubic(t); }

double AreaChart::_computeMax(const Inputs& inputs) {
  double top = inputs.minimumPeak;
  for (const QList<double>& series : inputs.series)
    for (const double value : series) top = std::max(top, value);
  return top * kHeadroom;
}

double AreaChart::_step(qsizetype count, double width, bool slide) {
  // Slide mode keeps one sample beyond the left edge; with fewer than three samples there is none to
  // spare, so such a series spans the width as in the growing mode.
  if (slide && count >= 3) return width / double(count - 2);
  return count >= 2 ? width / double(count - 1) : 0;
}

QList<QPointF> AreaChart::_points(const QList<double>& values, double top, QSizeF size, bool slide) {
  const double step = _step(values.size(), size.width(), slide);
  const int first = slide && values.size() >= 3 ? -1 : 0;
  const double height = size.height();
  QList<QPointF> points;
  points.reserve(values.size());
  for (qsizetype i = 0; i < values.size(); ++i) {
    const double share = top > 0 ? std::clamp(values[i] / top, 0.0, 1.0) : 0.0;
    points.append({step * double(i + first), height - kInset - share * (height - 2 * kInset)});
  }
  return points;
}

QPainterPath AreaChart::_smooth(const QList<QPointF>& p) {
  QPainterPath path;
  if (p.isEmpty()) return path;
  path.moveTo(p.first());
  const qsizetype last = p.size() - 1;
  for (qsizetype i = 0; i < last; ++i) {
    const QPointF before = p[std::max<qsizetype>(i - 1, 0)];
    const QPointF after = p[std::min(i + 2, last)];
    const QPointF a = p[i];
    const QPointF b = p[i + 1];
    // Screen y grows downwards: the larger y is the lower end, which no control point may pass.
    const double lowest = std::max(a.y(), b.y());
    const QPointF c1(a.x() + (b.x() - before.x()) / 6, std::min(a.y() + (b.y() - before.y()) / 6, lowest));
    const QPointF c2(b.x() - (after.x() - a.x()) / 6, std::min(b.y() - (after.y() - a.y()) / 6, lowest));
    path.cubicTo(c1, c2, b);
  }
  return path;
}

const QList<std::optional<AreaChart::SeriesPaths>>& AreaChart::_paths(QSizeF size, double top) {
  if (cachedTop == top && cachedSize == size) return cachedPaths;
  ++pathRuns;
  cachedSize = size;
  cachedTop = top;
  cachedPaths.clear();
  for (qsizetype i = 0; i < in.series.size(); ++i) {
    const QList<double>& values = in.series[i];
    if (values.size() < 2) {
      cachedPaths.append(std::nullopt);
      continue;
    }
    const QList<QPointF> points = _points(values, top, size, in.slide);
    SeriesPaths paths;
    paths.line = _smooth(points);
    paths.fill = paths.line;
    paths.fill.lineTo(points.last().x(), size.height());
    paths.fill.lineTo(points.first().x(), size.height());
    paths.fill.closeSubpath();
    paths.step = _step(values.size(), size.width(), in.slide);
    paths.colour = in.colours.isEmpty() ? Theme::of(this).colorScheme.onSurface : in.colours[i % in.colours.size()];
    cachedPaths.append(std::move(paths));
  }
  return cachedPaths;
}

void AreaChart::_drawSeries(QPainter& painter, QSizeF size, double top, double shift) {
  for (const std::optional<SeriesPaths>& paths : _paths(size, top)) {
    if (!paths) continue;
    painter.save();
    painter.translate(shift * paths->step, 0);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, withOpacity(paths->colour, kFillOpacity));
    fill.setColorAt(1, withOpacity(paths->colour, 0));
    painter.fillPath(paths->fill, fill);
    painter.strokePath(paths->line, QPen(paths->colour, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
  }
}

bool AreaChart::_drawImage(QPainter& painter, double shift) {
  const qsizetype count = in.series.isEmpty() ? 0 : in.series.first().size();
  const QSizeF size = this->size();
  const qreal ratio = painter.device()->devicePixelRatioF();
  const bool even = std::all_of(in.series.begin(), in.series.end(), [&](const auto& s) { return s.size() == count; });
  if (count <= 2 || size.isEmpty() || !even) return false;
  const double step = _step(count, size.width(), true);
  const double pad = std::ceil(step * ratio) / ratio;
  const QSize pixels(int(std::ceil((pad + size.width()) * ratio)), int(std::ceil(size.height() * ratio)));
  if (pixels.width() > kMaxImageSide || pixels.height() > kMaxImageSide) return false;

  if (!slideImage->isFor(drawing, size, ratio)) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.scale(ratio, ratio);
    canvas.translate(pad, 0);
    _drawSeries(canvas, size, to, 0);
    canvas.end();
    image.setDevicePixelRatio(ratio);
    slideImage->set(std::move(image), drawing, size, ratio);
    ++imageRuns;
  }
  // On whole device pixels the image is copied as it is; between them it would be resampled.
  shownImageLeft = _imageLeft(shift, ratio);
  drawInStrips(painter, rect(), [&] { painter.drawImage(QPointF(shownImageLeft / ratio, 0), slideImage->image()); });
  return true;
}

void AreaChart::_paintGrid(QPainter& painter) const {
  painter.setPen(QPen(withOpacity(Theme::of(this).colorScheme.onSurface, kGridOpacity), 1));
  for (int quarter = 1; quarter <= 3; ++quarter) {
    const double y = height() * quarter / 4.0;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
  }
}

void AreaChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.setRenderHint(QPainter::Antialiasing);
  if (in.grid) _paintGrid(painter);
  const double shift = in.slide ? 1 - t : 0;
  lastUsedImage = in.slide && slideImage && from == to && _drawImage(painter, shift);
  if (!lastUsedImage) {
    drawnTop = shownTop();
    _drawSeries(painter, size(), drawnTop, shift);
  }
}
