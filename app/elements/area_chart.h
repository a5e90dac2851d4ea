#pragma once

#include <cstdint>
#include <optional>

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include "app/core/frame_pacing.h"
#include "app/elements/slide_image.h"

// One or more series drawn as smooth lines over soft gradient areas, against a top that follows the
// data with 15 % headroom and glides to each new top over one second on the paced ticker. In slide
// mode each new set of samples scrolls in from the right over that second; while the top stands
// still the curves are drawn once into an image that each frame only shifts. The chart takes all the
// space its parent gives it and repaints only itself.
class AreaChart : public QWidget {
  Q_OBJECT

 public:
  struct Inputs {
    std::optional<QString> label;  // accessibility label; none = not exposed
    QList<QList<double>> series;   // oldest value first
    QList<QColor> colours;         // series i uses colours[i % size]
    bool slide = false;
    double minimumPeak = 1;
    bool grid = false;
  };

  static constexpr int kGlideMs = 1000;
  static constexpr double kHeadroom = 1.15;
  static constexpr double kInset = 2;  // px kept free above and below the curves
  static constexpr double kLineWidth = 2.6;
  static constexpr double kFillOpacity = 0.35;
  static constexpr double kGridOpacity = 0.06;
  static constexpr int kMaxImageSide = 8192;  // device pixels
  // Tops so close that no curve would move by more than this many pixels count as the same top.
  static constexpr double kUnseenShiftPx = 1.0 / 16;
  // A gliding top that would move no curve of a still chart by this much since the last drawn frame
  // leaves that frame on screen.
  static constexpr double kGlideStepPx = 0.5;

  explicit AreaChart(Inputs inputs, QWidget* parent = nullptr);

  // A rebuild with new inputs: the top glides from what is shown now to the new data's top over
  // one second, and in slide mode the curves move one sample to the left meanwhile.
  void setInputs(Inputs inputs);
  const Inputs& inputs() const;

  QSize sizeHint() const override { return {64, 32}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

  // The scale top of `inputs`: the largest value, at least the minimum peak, with headroom.
  static double _computeMax(const Inputs& inputs);
  // The horizontal distance between samples of a series of `count` values on a canvas `width` wide.
  static double _step(qsizetype count, double width, bool slide);
  // Where the values of one series lie against the top `top` on a canvas of `size`.
  static QList<QPointF> _points(const QList<double>& values, double top, QSizeF size, bool slide);
  // A smooth curve through `points` that never dips below the lower end of any of its segments.
  static QPainterPath _smooth(const QList<QPointF>& points);

  // The animation: its value t (1 at rest), the tops it runs between and the top shown now.
  double controllerValue() const { return t; }
  double fromMax() const { return from; }
  double toMax() const { return to; }
  double shownTop() const;
  bool isGliding() const { return ticker.isActive(); }

  // What painting has cost so far, and how the last frame was drawn.
  int pathComputations() const { return pathRuns; }
  int imageRenderings() const { return imageRuns; }
  bool lastFrameUsedImage() const { return lastUsedImage; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct SeriesPaths {
    QPainterPath fill;
    QPainterPath line;
    double step = 0;
    QColor colour;
  };

  void _tick(std::chrono::milliseconds elapsed);
  // Slide mode keeps an image of its curves, whenever it was switched on.
  void _keepSlideImage();
  bool _sameOnScreen(double a, double b, double withinPx = kUnseenShiftPx) const;
  void _describe();
  void _paintGrid(QPainter& painter) const;
  // The cached paths for `size` and `top`, recomputed when either differs.
  const QList<std::optional<SeriesPaths>>& _paths(QSizeF size, double top);
  void _drawSeries(QPainter& painter, QSizeF size, double top, double shift);
  // Draws the curves from the slide image; false when the image cannot serve this canvas.
  bool _drawImage(QPainter& painter, double shift);
  // Where the slide image's left edge lands for `shift`, in whole device pixels.
  int _imageLeft(double shift, qreal ratio) const;

  Inputs in;
  double from = 0;
  double to = 0;
  double t = 1;
  PacedTicker ticker;
  std::uint64_t drawing = 0;  // changes with every new set of inputs
  std::optional<SlideImage> slideImage;

  QSizeF cachedSize;
  std::optional<double> cachedTop;
  QList<std::optional<SeriesPaths>> cachedPaths;

  int pathRuns = 0;
  int imageRuns = 0;
  bool lastUsedImage = false;
  int shownImageLeft = 0;
  double drawnTop = 0;  // of the last frame drawn with paths
};
