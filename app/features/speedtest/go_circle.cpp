/*
 * Paints and animates a round start button. The drawn size is the product of the diameter, the
 * breathing from the ticker, the press or hover animation and the entrance scale, and ticks and
 * animation steps ask the face to repaint. Pointer events set `pressed` and `hovered`, which _aim
 * turns into the animation's next target. A press and a screen reader's action both end in
 * activate().
 */
#include "app/features/speedtest/go_circle.h"

#include <cmath>

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include "app/core/theme/theme.h"
#include "app/features/speedtest/speed_test_text.h"

namespace {

// Screen readers hear the circle as a button they can press.
class GoAccessible : public QAccessibleWidget {
 public:
  explicit GoAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // The cast holds because goAccessible creates this interface only for the class name
    // "GoCircle".
    if (name == pressAction()) static_cast<GoCircle*>(widget())->activate();
  }
};

// Returning null lets Qt ask its other factories about the object.
QAccessibleInterface* goAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("GoCircle") || !object->isWidgetType()) return nullptr;
  return new GoAccessible(static_cast<QWidget*>(object));
}

}  // namespace

// The painted circle; the press target around it handles input.
class GoCircle::Face : public QWidget {
 public:
  explicit Face(GoCircle* owner) : QWidget(owner), owner(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const Brand& brand = Brand::of(this);
    const double d = owner->circle * owner->scale() * owner->entranceScale;
    const QRectF disc(QPointF(width() / 2.0 - d / 2, height() / 2.0 - d / 2), QSizeF(d, d));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(owner->entranceOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brand.bigFillGradient(disc));
    painter.drawEllipse(disc);
    TextStyle go = SpeedTestText::types().headlineLarge.withWeight(QFont::Bold);
    go.letterSpacing = 4;
    // The factor is the disc's size relative to kDiameter, so the letters follow every scale: a
    // disc of 85 px gives 0.5.
    painter.setFont(go.font(font(), d / kDiameter));
    painter.setPen(brand.onBigFill);
    painter.drawText(disc, Qt::AlignCenter, QStringLiteral("GO"));
  }

 private:
  GoCircle* owner;
};

GoCircle::GoCircle(std::function<void()> onStart, QWidget* parent)
    : PressTarget(
          new QWidget, [this] { activate(); },
          [this](bool inside) {
            hovered = inside;
            _aim();
          },
          kFocusOutset, parent),
      onStart(std::move(onStart)),
      face(new Face(this)),
      ticker(this, [this](std::chrono::milliseconds elapsed) {
        // Up for one breath, down for the next, easing in and out at both ends.
        const double cycle = double(elapsed.count() % (2 * kBreathMs)) / kBreathMs;
        // `cycle` runs from 0 to 2 and is folded back after 1. At 2700 ms it is 1.5, so `t` is
        // 0.5, the easing gives 0.5 and `breathing` becomes 1.0125.
        const double t = cycle < 1 ? cycle : 2 - cycle;
        breathing = 1 + (kBreathScale - 1) * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(t);
        face->update();
      }) {
  // The static initialiser installs the factory once per process, when the first circle is made;
  // the comma expression only supplies a value to store.
  static const bool factoryInstalled = (QAccessible::installFactory(goAccessible), true);
  Q_UNUSED(factoryInstalled);
  setObjectName(QStringLiteral("test-go"));
  setAccessibleName(tr("Start speed test"));
  // The face lies over the press target and would otherwise take its mouse events.
  face->setAttribute(Qt::WA_TransparentForMouseEvents);
  interaction.setDuration(kScaleMs);
  // Equal start and end values make scale() 1 times the breathing before _aim has run for the
  // first time.
  interaction.setStartValue(1.0);
  interaction.setEndValue(1.0);
  connect(&interaction, &QVariantAnimation::valueChanged, face, [this] { face->update(); });
  setDiameter(kDiameter);
}

void GoCircle::activate() {
  if (onStart) onStart();
}

double GoCircle::scale() const {
  // Once the animation is not running, its end value is the resting scale.
  const double shaping = interaction.state() == QAbstractAnimation::Running ? interaction.currentValue().toDouble()
                                                                            : interaction.endValue().toDouble();
  return breathing * shaping;
}

void GoCircle::setDiameter(int value) {
  circle = value;
  // Room for the hover growth and the breath without clipping the circle.
  const int side = int(std::ceil(value * kHoverScale * kBreathScale));
  content()->setFixedSize(side, side);
  updateGeometry();
}

void GoCircle::setEntrance(double opacity, double scaleFactor) {
  entranceOpacity = opacity;
  entranceScale = scaleFactor;
  face->update();
}

void GoCircle::_aim() {
  // Pressing wins over hovering.
  const double target = pressed ? kPressedScale : hovered ? kHoverScale : 1.0;
  // Dividing the breathing out leaves the press or hover factor alone. It must be read before
  // stop(), after which scale() would report the old end value: a growth caught at 1.01 on its way
  // to 1.03 would jump.
  const double from = scale() / breathing;
  interaction.stop();
  interaction.setStartValue(from);
  interaction.setEndValue(target);
  interaction.start();
}

void GoCircle::mousePressEvent(QMouseEvent* event) {
  PressTarget::mousePressEvent(event);
  pressed = event->button() == Qt::LeftButton;
  _aim();
}

void GoCircle::mouseReleaseEvent(QMouseEvent* event) {
  pressed = false;
  // The pointer may have moved while the button was held, so hovering is worked out anew from
  // where it was released.
  hovered = rect().contains(event->position().toPoint());
  _aim();
  // The base class comes last, so the state and the animation are settled before it handles the
  // release.
  PressTarget::mouseReleaseEvent(event);
}

void GoCircle::showEvent(QShowEvent* event) {
  PressTarget::showEvent(event);
  ticker.start();
}

void GoCircle::hideEvent(QHideEvent* event) {
  ticker.stop();
  // The next showing then begins at rest size and not in the middle of a breath.
  breathing = 1;
  PressTarget::hideEvent(event);
}

void GoCircle::resizeEvent(QResizeEvent* event) {
  PressTarget::resizeEvent(event);
  // No layout here manages the face, so it has to copy the content's geometry on each resize.
  face->setGeometry(content()->geometry());
  // The mask keeps the corners around the circle from taking pointer input.
  setMask(QRegion(rect(), QRegion::Ellipse));
}
