/*
 * Paints a sliding switch and a turning icon button in the theme's colours. In both, a
 * QVariantAnimation drives the motion: its value changes ask for a repaint, and paintEvent turns
 * the present value into a thumb position or an angle. With reduced motion the switch jumps to its
 * end and the icon stands still. The focus ring is painted last, so it lies on top.
 */
#include "app/features/live/live_controls.h"

#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/theme.h"

namespace {

constexpr double kFocusRingWidth = 2.5;

void paintFocusRing(QPainter& painter, const QWidget* button, const QRectF& shape, double radius) {
  if (!button->hasFocus()) return;
  painter.setPen(QPen(Theme::of(button).colorScheme.onSurface, kFocusRingWidth));
  painter.setBrush(Qt::NoBrush);
  // A stroke is centred on its path: without this 1.25 px inset its outer half would fall outside
  // the shape.
  const double half = kFocusRingWidth / 2;
  painter.drawRoundedRect(shape.adjusted(half, half, -half, -half), radius, radius);
}

}  // namespace

MeterSwitch::MeterSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  slide.setDuration(kSlideMs);
  slide.setEasingCurve(QEasingCurve::OutCubic);
  connect(&slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    position = value.toDouble();
    update();
  });
  // Listens to `toggled`, which setChecked raises too, so the thumb follows changes made by code
  // as well as clicks.
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    slide.stop();
    // A switch set before it is shown appears in place instead of sliding into it.
    if (FramePacing::reducedMotion() || !isVisible()) {
      position = on ? 1.0 : 0.0;
      update();
      return;
    }
    // Starts from where the thumb is now: switched off again at 0.6, it runs from 0.6 to 0 without
    // a jump.
    slide.setStartValue(position);
    slide.setEndValue(on ? 1.0 : 0.0);
    slide.start();
  });
}

void MeterSwitch::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  const double at = position;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Leaves room for the outer half of the 2 px outline; at 52 x 32 the track is 50 x 30.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  const QColor offTrack = theme.colorScheme.surfaceContainerHighest;
  painter.setPen(at < 0.5 ? QPen(theme.colorScheme.outline, 2) : Qt::NoPen);
  painter.setBrush(lerpColor(offTrack, theme.components.switchStyle.trackOn, at));
  painter.drawRoundedRect(track, radius, radius);

  const double thumb = track.height() - 2 * kThumbInset;
  // With a 50 x 30 track the thumb is 30 - 8 = 22 wide and its left edge runs from 1 + 4 = 5 to 5
  // + 20 = 25, which leaves 4 px to the track's edge at either end.
  const double left = track.left() + kThumbInset + (track.width() - thumb - 2 * kThumbInset) * at;
  painter.setPen(Qt::NoPen);
  painter.setBrush(lerpColor(theme.colorScheme.outline, theme.components.switchStyle.thumbOn, at));
  painter.drawEllipse(QRectF(left, track.top() + kThumbInset, thumb, thumb));
  paintFocusRing(painter, this, rect(), height() / 2.0);
}

RefreshButton::RefreshButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setToolTip(tr("Refresh"));
  setAccessibleName(tr("Refresh"));
  turn.setStartValue(0.0);
  turn.setEndValue(360.0);
  turn.setDuration(kTurnMs);
  // Loops until stopped; 360 degrees looks like 0, so the seam between turns does not show.
  turn.setLoopCount(-1);
  connect(&turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RefreshButton::setSpinning(bool value) {
  // Kept apart from the animation's state, so isSpinning stays true during a refresh even when
  // reduced motion holds the icon still.
  spinning = value;
  if (spinning && !FramePacing::reducedMotion())
    turn.start();
  else
    turn.stop();
  update();
}

void RefreshButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || isDown()) {
    QColor hover = theme.colorScheme.onSurface;
    hover.setAlphaF(0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawEllipse(QRectF(rect()));
  }
  // A stopped animation keeps its last value, so the angle is taken from it only while it runs;
  // otherwise the icon would rest askew.
  const double angle = turn.state() == QAbstractAnimation::Running ? turn.currentValue().toDouble() : 0.0;
  painter.save();
  // Moves the origin to the button's middle, so that the icon, drawn from -10 to 10, turns about
  // its own centre.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(angle);
  const double half = kIconSize / 2.0;
  AppIcons::paint(painter, QRectF(-half, -half, kIconSize, kIconSize), QStringLiteral("refresh"), theme.mutedText());
  painter.restore();
  paintFocusRing(painter, this, rect(), height() / 2.0);
}
