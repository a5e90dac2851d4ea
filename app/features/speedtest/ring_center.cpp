/*
 * Shows the state of a speed test in the middle of the ring and animates the changes between
 * states. showValues copies what it needs from the controller and starts an entrance when the
 * phase changes and a glide when the number has a new target. The ticker then moves the shown
 * number, while painting builds its lines from the current phase and number. The layout of the
 * last paint is kept, so that a glide can compare it with the next one and repaint just the lines
 * that differ. Idle is the exception: a child widget shows the circle and the painting here adds
 * only its glow.
 */
#include "app/features/speedtest/ring_center.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/theme/theme.h"
#include "app/elements/ambient_motion.h"
#include "app/elements/gaussian_blur.h"
#include "app/elements/text_layouts.h"
#include "app/features/speedtest/go_circle.h"
#include "app/features/speedtest/speed_test_text.h"

using SpeedTestText::types;

// ---- PhaseDots

PhaseDots::PhaseDots(QWidget* owner) : QObject(owner) {
  change.setStartValue(0.0);
  change.setEndValue(1.0);
  change.setDuration(kChangeMs);
  change.setEasingCurve(QEasingCurve::InOutCubic);
  // The pills have no widget of their own, so each step of the change repaints the owner, which
  // calls paint again.
  connect(&change, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
}

void PhaseDots::setStep(int step) {
  // Repeated calls with the same step, as live values arrive, must not restart the change.
  if (step == current) return;
  previous = current;
  current = step;
  change.stop();
  change.setDuration(FramePacing::reducedMotion() ? 0 : kChangeMs);
  change.start();
}

void PhaseDots::paint(QPainter& painter, double centreX, double top, const QColor (&colours)[3],
                      const QColor& later) const {
  // At rest the pills show the look of the current step alone; previous counts only while the
  // change runs.
  const double t = change.state() == QAbstractAnimation::Running ? change.currentValue().toDouble() : 1.0;
  auto look = [&](int step, int i) {
    const double length = i == step ? kLong : kShort;
    return std::pair{length, i <= step ? colours[i] : later};
  };
  double widths[3];
  QColor fills[3];
  // Starts one gap below zero because the loop adds a gap after each of the three pills, though
  // only two lie between them. At rest this gives 18 + 7 + 7 + 2 * 3 = 38. Halfway from step 0 to
  // 1 the widths are 12.5, 12.5 and 7, again 38, so the row keeps its width as it changes.
  double total = -kGap;
  for (int i = 0; i < 3; ++i) {
    const auto [fromWidth, fromColour] = look(previous, i);
    const auto [toWidth, toColour] = look(current, i);
    widths[i] = fromWidth + (toWidth - fromWidth) * t;
    fills[i] = lerpColor(fromColour, toColour, t);
    total += widths[i] + kGap;
  }
  double x = centreX - total / 2;
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    QPainterPath pill;
    pill.addRoundedRect(QRectF(x, top, widths[i], kHeight), kRadius, kRadius);
    painter.fillPath(pill, fills[i]);
    x += widths[i] + kGap;
  }
}

// ---- RingCenter

QSizeF RingCenter::Line::size(TextLayouts& layouts) const {
  // The row of pills is as wide during a change as at rest, so this fixed size holds for both.
  if (dots) return {PhaseDots::kLong + 2 * PhaseDots::kShort + 2 * PhaseDots::kGap, PhaseDots::kHeight};
  const QSizeF textSize = text.isEmpty() ? QSizeF() : layouts.of(text, font).size();
  // The gap counts only between an icon and a text: a 14 pixel icon before a 50 pixel text takes
  // 14 + 4 + 50 = 68, an icon alone just its own size.
  return {(icon.isEmpty() ? 0 : iconSize + (text.isEmpty() ? 0 : kLabelGap)) + textSize.width(),
          std::max(textSize.height(), icon.isEmpty() ? 0.0 : iconSize)};
}

RingCenter::RingCenter(std::function<void()> onStart, QWidget* parent)
    : QWidget(parent),
      ambient(nullptr),
      go(new GoCircle(std::move(onStart))),
      dots(new PhaseDots(this)),
      ticker(this, [this](std::chrono::milliseconds elapsed) { _tick(elapsed); }) {
  setObjectName(QStringLiteral("test-ring-center"));
  // Made here and not in the initialiser list, because ambient is declared before go and would be
  // initialised before the circle it needs exists.
  ambient = new AmbientMotion(go, this);
  ambient->layout()->setAlignment(go, Qt::AlignCenter);
  entrance.setStartValue(0.0);
  entrance.setEndValue(1.0);
  entrance.setDuration(kEntranceMs);
  connect(&entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    // OutBack runs past 1 before it settles, so the circle starts at 0.85, briefly exceeds its
    // full size and then returns to it. paintEvent uses the same formula for the drawn content.
    const double grow = kEntranceFrom + (1 - kEntranceFrom) * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
    go->setEntrance(t, grow);
    update();
  });
}

void RingCenter::showValues(const SpeedTestController& controller, TestUnit testUnit) {
  const TestPhase phase = controller.phase();
  // Both comparisons have to come before the members are overwritten below; afterwards the old
  // phase and unit are gone.
  const bool entering = phase != shownPhase;
  const bool unitChanged = testUnit != unit;
  shownPhase = phase;
  unit = testUnit;
  ping = controller.ping();
  upload = controller.upload();
  if (phase == TestPhase::latency || phase == TestPhase::download || phase == TestPhase::upload)
    dots->setStep(int(phase) - int(TestPhase::latency));

  if (phase == TestPhase::download || phase == TestPhase::upload) {
    // A repeated call with an unchanged rate lets the running glide go on. A new transfer phase
    // starts from 0 even if its first rate equals the last target.
    if (entering || controller.live() != target)
      _glideTo(controller.live(), kLiveGlideMs, QEasingCurve::OutCubic, entering);
  } else if (phase == TestPhase::done) {
    // Counts up once, on entering; later calls in this phase leave the number alone.
    if (entering) _glideTo(controller.download().value_or(0), kCountUpMs, QEasingCurve::OutExpo, true);
  } else {
    // The remaining phases show no gliding number, so a glide left over from a transfer ends here.
    ticker.stop();
  }
  if (entering) {
    ambient->setVisible(phase == TestPhase::idle);
    entrance.stop();
    entrance.setDuration(FramePacing::reducedMotion() ? 0 : kEntranceMs);
    entrance.start();
  }
  // The ping does not glide, so nothing else would repaint it when it changes within the latency
  // phase. Live rates are repainted by the ticker instead.
  if (entering || unitChanged || phase == TestPhase::latency) update();
  setAccessibleName(texts().join(u' '));
}

void RingCenter::_glideTo(double value, int ms, QEasingCurve curve, bool fromZero) {
  // A new target in mid-glide continues from the number on screen, so the number does not jump.
  glideFrom = fromZero ? 0 : glideShown;
  glideTo = value;
  target = value;
  glideMs = ms;
  glideCurve = curve;
  if (FramePacing::reducedMotion()) {
    glideShown = value;
    ticker.stop();
    update();
    return;
  }
  glideShown = glideFrom;
  ticker.start();
}

void RingCenter::_tick(std::chrono::milliseconds elapsed) {
  // Capped at 1 so that a late tick cannot overshoot the target. For a live glide from 40 to 80,
  // 210 of 420 ms give 0.5, which OutCubic turns into 0.875, so the number is 75.
  const double t = std::min(1.0, double(elapsed.count()) / glideMs);
  const SpeedParts before = formatTestSpeed(unit, glideShown);
  glideShown = glideFrom + (glideTo - glideFrom) * glideCurve.valueForProgress(t);
  if (t >= 1) ticker.stop();
  // Most frames of a slow glide round to the number already shown.
  if (formatTestSpeed(unit, glideShown) != before) _updateChangedLines();
}

// A glide changes the number and at times its unit: only the lines whose text changed are painted
// again, across the whole width since glyphs may reach past their advance, unless the content has to
// be scaled anew.
void RingCenter::_updateChangedLines() {
  const Layout next = _layout();
  // The bands below hold only for an unchanged scale and the same set of lines. During the
  // entrance the content is also drawn at a growing scale that the layout does not include.
  if (isEntering() || next.fit != painted.fit || next.lines.size() != painted.lines.size()) {
    update();
    return;
  }
  QRegion changed;
  for (qsizetype i = 0; i < next.lines.size(); ++i) {
    if (next.lines[i].text == painted.lines[i].text && next.boxes[i] == painted.boxes[i]) continue;
    // The old band has to be cleared and the new one drawn; they differ when the line's height or
    // position has changed.
    changed += _band(painted.boxes[i], painted.fit);
    changed += _band(next.boxes[i], next.fit);
  }
  if (!changed.isEmpty()) update(changed);
}

QRect RingCenter::_band(const QRectF& box, double scale) const {
  // Boxes are measured from the middle. In a widget 200 high, a box from -10 to 20 at scale 0.5
  // reaches from 95 to 110, and the band from 93 to 112, with two pixels to spare on each side for
  // rounding and soft edges.
  const double top = height() / 2.0 + box.top() * scale, bottom = height() / 2.0 + box.bottom() * scale;
  return QRect(0, int(std::floor(top)) - 2, width(), int(std::ceil(bottom - top)) + 4);
}

RingCenter::Layout RingCenter::_layout() {
  Layout layout{_lines(), {}, 1};
  QList<QSizeF> sizes;
  double naturalWidth = 0, naturalHeight = 0;
  for (const Line& line : layout.lines) {
    sizes.append(line.size(layouts));
    naturalWidth = std::max(naturalWidth, sizes.last().width());
    naturalHeight += line.gapAbove + sizes.last().height();
  }
  // Scaled down to fit, never up.
  layout.fit = std::min({1.0, width() / std::max(1.0, naturalWidth), height() / std::max(1.0, naturalHeight)});
  // Stacks the lines from half the total height above the middle, each centred sideways, so the
  // painter's origin must be the widget's centre.
  double y = -naturalHeight / 2;
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    y += layout.lines[i].gapAbove;
    layout.boxes.append(QRectF(QPointF(-sizes[i].width() / 2, y), sizes[i]));
    y += sizes[i].height();
  }
  return layout;
}

QStringList RingCenter::texts() const {
  QStringList shown;
  for (const Line& line : _lines())
    if (!line.text.isEmpty()) shown << line.text;
  // Idle has no drawn lines, so the circle's own name stands in for them.
  if (shownPhase == TestPhase::idle) shown << go->accessibleName();
  return shown;
}

QList<RingCenter::Line> RingCenter::_lines() const {
  const Theme& theme = Theme::of(this);
  const Brand& brand = theme.brand;
  const QFont base = font();
  TextStyle caps = types().labelLarge.withWeight(QFont::Bold);
  caps.letterSpacing = SpeedTestText::kCapsSpacing;
  const QFont capsFont = SpeedTestText::font(caps, base);
  const QFont number = SpeedTestText::font(types().displayMedium.withWeight(QFont::Bold), base);
  const QFont unitFont = SpeedTestText::font(types().titleMedium, base);
  const QColor muted = theme.mutedText();
  const Line dotsLine{{}, {}, 0, {}, {}, {}, true, 10};

  switch (shownPhase) {
    case TestPhase::idle:
      return {};
    case TestPhase::latency:
      return {{QStringLiteral("stopwatch"), brand.ping, kLabelIcon, tr("PING"), capsFont, brand.ping},
              {{}, {}, 0, formatMs(ping), number, theme.colorScheme.onSurface},
              {{}, {}, 0, QStringLiteral("ms"), unitFont, muted},
              dotsLine};
    case TestPhase::download:
    case TestPhase::upload: {
      const bool down = shownPhase == TestPhase::download;
      const QColor ink = down ? brand.downloadText : brand.uploadText;
      // Formats the number as it stands in the glide, so the unit can change on the way as well.
      const SpeedParts parts = formatTestSpeed(unit, glideShown);
      return {{down ? QStringLiteral("arrow-down") : QStringLiteral("arrow-up"), ink, kLabelIcon,
               down ? tr("DOWNLOAD") : tr("UPLOAD"), capsFont, ink},
              {{}, {}, 0, parts.number, number, theme.colorScheme.onSurface},
              {{}, {}, 0, parts.unit, unitFont, muted},
              dotsLine};
    }
    case TestPhase::done: {
      // The download counts up here through glideShown, while the upload below appears at its
      // final value at once, or as zero if there is none.
      const SpeedParts parts = formatTestSpeed(unit, glideShown);
      const QFont bold = SpeedTestText::font(types().titleMedium.withWeight(QFont::Bold), base);
      return {
          {QStringLiteral("check-circle"), brand.accentText, kLabelIcon, tr("COMPLETE"), capsFont, brand.accentText},
          {{}, {}, 0, parts.number, number, brand.downloadText},
          {{}, {}, 0, parts.unit + tr(" download"), unitFont, muted},
          {QStringLiteral("arrow-up"), brand.upload, 16, formatTestSpeed(unit, upload.value_or(0)).toString(), bold,
           brand.uploadText, false, 10}};
    }
    case TestPhase::failed:
      return {{QStringLiteral("warning"), theme.colorScheme.error, kFailedIcon, {}, {}, {}},
              {{},
               {},
               0,
               tr("Test failed"),
               SpeedTestText::font(types().titleLarge.withWeight(QFont::Bold), base),
               theme.colorScheme.onSurface,
               false,
               8}};
  }
  return {};
}

// The GO circle's glow: the accent at 45 %, blurred, drawn once per size and colour.
void RingCenter::_paintGlow(QPainter& painter) {
  QColor accent = Brand::of(this).accent;
  accent.setAlphaF(float(GoCircle::kGlowOpacity));
  const int d = go->diameter() + 2;  // spread 1
  // The pixmap's size is in device pixels, so moving to a screen with another pixel ratio redraws
  // the glow too, as does a new accent colour.
  if (glow.isNull() || glowDiameter != d || glowColour != accent || glow.size() != size() * devicePixelRatioF()) {
    glow = QPixmap(size() * devicePixelRatioF());
    // Set before painting starts, so that the disc below can be given in the widget's own
    // coordinates.
    glow.setDevicePixelRatio(devicePixelRatioF());
    glow.fill(Qt::transparent);
    QPainter canvas(&glow);
    const QRectF disc(width() / 2.0 - d / 2.0, height() / 2.0 - d / 2.0, d, d);
    drawBlurred(canvas, disc, GoCircle::kGlowBlur / 2, 0.5, [&](QPainter& blurred) {
      blurred.setPen(Qt::NoPen);
      blurred.setBrush(accent);
      blurred.drawEllipse(disc);
    });
    glowDiameter = d;
    glowColour = accent;
  }
  painter.drawPixmap(0, 0, glow);
}

void RingCenter::paintEvent(QPaintEvent* event) {
  if (shownPhase == TestPhase::idle) {
    QPainter painter(this);
    painter.setOpacity(entrance.state() == QAbstractAnimation::Running ? entrance.currentValue().toDouble() : 1.0);
    _paintGlow(painter);
    return;
  }
  // Stored for _updateChangedLines, which takes it as what is on screen. It must be renewed on
  // each paint, partial ones included.
  painted = _layout();
  if (painted.lines.isEmpty()) return;
  // During the entrance the content grows into its size.
  const double t = entrance.state() == QAbstractAnimation::Running ? entrance.currentValue().toDouble() : 1.0;
  const double grow = kEntranceFrom + (1 - kEntranceFrom) * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
  const double fit = painted.fit;

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(t);
  painter.translate(width() / 2.0, height() / 2.0);
  // Fit and entrance are applied together about the middle, so the boxes stay unscaled here, and
  // _band needs the same product to match what is drawn.
  painter.scale(fit * grow, fit * grow);
  const QColor dotColours[3] = {Brand::of(this).ping, Brand::of(this).download, Brand::of(this).upload};
  QColor later = Theme::of(this).colorScheme.onSurface;
  later.setAlphaF(float(PhaseDots::kLaterOpacity));

  for (qsizetype i = 0; i < painted.lines.size(); ++i) {
    const Line& line = painted.lines[i];
    const QRectF& box = painted.boxes[i];
    if (!event->region().intersects(_band(box, fit * grow))) continue;  // a glide repaints only its number
    if (line.dots) {
      dots->paint(painter, 0, box.top(), dotColours, later);
      continue;
    }
    double x = box.left();
    if (!line.icon.isEmpty()) {
      // The icon is requested at the fitted scale and the screen's pixel ratio to stay sharp. The
      // entrance's growth is left out, so its frames ask for the same pixmap and smooth scaling
      // covers the difference.
      painter.drawPixmap(QRectF(x, box.center().y() - line.iconSize / 2, line.iconSize, line.iconSize),
                         AppIcons::pixmap(line.icon, int(line.iconSize), line.iconColour, AppIcons::kDefaultStroke,
                                          fit * devicePixelRatioF()),
                         QRectF());
      x += line.iconSize + kLabelGap;
    }
    if (!line.text.isEmpty()) {
      painter.setFont(line.font);
      painter.setPen(line.colour);
      const QStaticText& text = layouts.of(line.text, line.font);
      // Static text is placed by its top left corner, so half its height is taken off to centre it
      // on the line.
      painter.drawStaticText(QPointF(x, box.center().y() - text.size().height() / 2), text);
    }
  }
}

void RingCenter::resizeEvent(QResizeEvent*) { _place(); }

void RingCenter::_place() {
  const int side = std::min(width(), height());
  // Divided by both of the circle's scales so that it still fits the shorter side when enlarged by
  // both at once, with 12 pixels taken off as room.
  go->setDiameter(std::min(GoCircle::kDiameter, int(side / (GoCircle::kHoverScale * GoCircle::kBreathScale)) - 12));
  ambient->setGeometry(rect());
}
