/*
 * Turns the state of a test into what the ring draws, what its middle shows and what a screen
 * reader hears. showValues works all of it out on each call, but hands on the ring's inputs and
 * the accessible value only when they differ from the last ones. No layout manages the ring:
 * _place centres it whenever the side or the widget's size changes.
 */
#include "app/features/speedtest/test_ring.h"

#include <cmath>

#include <QAccessibleWidget>

#include "app/core/theme/theme.h"
#include "app/elements/gauge_fraction.h"
#include "app/elements/speed_ring.h"
#include "app/features/speedtest/ring_center.h"

namespace {

class RingAccessible : public QAccessibleWidget {
 public:
  explicit RingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return static_cast<TestRing*>(widget())->progressText();
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* ringAccessible(const QString& className, QObject* object) {
  // The class name check is what makes the cast to TestRing in text() valid. Null leaves other
  // objects to Qt's remaining factories.
  if (className != QLatin1String("TestRing") || !object->isWidgetType()) return nullptr;
  return new RingAccessible(static_cast<QWidget*>(object));
}

QColor towardsWhite(const QColor& colour, double share) { return lerpColor(colour, Qt::white, share); }

}  // namespace

TestRing::TestRing(std::function<void()> onStart, QWidget* parent)
    : QWidget(parent),
      speedRing(new SpeedRing({0, 0, {Qt::transparent}, true, false}, nullptr, this)),
      middle(new RingCenter(std::move(onStart))) {
  // A static initialiser runs once, so further rings do not install the factory again.
  static const bool factoryInstalled = (QAccessible::installFactory(ringAccessible), true);
  Q_UNUSED(factoryInstalled);
  setObjectName(QStringLiteral("test-ring"));
  setAccessibleName(tr("Speed test progress"));
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  speedRing->setCentre(middle);
  setSide(ringSide);
}

// The phases join without a jump: latency ends at 0.1, where download starts, and download ends at
// 0.55, where upload starts. An upload at 0.2 gives 0.55 + 0.09 = 0.64. A failed run falls back to
// 0.
double TestRing::overallProgress(TestPhase phase, double progress) {
  switch (phase) {
    case TestPhase::latency:
      return 0.1 * progress;
    case TestPhase::download:
      return 0.1 + 0.45 * progress;
    case TestPhase::upload:
      return 0.55 + 0.45 * progress;
    case TestPhase::done:
      return 1;
    case TestPhase::idle:
    case TestPhase::failed:
      break;
  }
  return 0;
}

QString TestRing::progressText(double overall) {
  // Rounded at a millionth first, so that 0.325 reads 33 % although 0.1 + 0.45 × 0.5 lands a hair below it.
  const double percent = std::round(overall * 1e6) / 1e4;
  return QString::number(std::lround(percent)) + u'%';
}

void TestRing::showValues(const SpeedTestController& controller, TestUnit unit) {
  const Brand& brand = Brand::of(this);
  const TestPhase phase = controller.phase();
  const double overall = overallProgress(phase, controller.progress());
  SpeedRing::Inputs inputs;
  inputs.progress = overall;
  if (phase == TestPhase::download || phase == TestPhase::upload)
    inputs.fraction = gaugeFraction(controller.live());
  else if (phase == TestPhase::done)
    inputs.fraction = gaugeFraction(controller.download().value_or(0));
  inputs.colours = phase == TestPhase::upload ? QList<QColor>{brand.upload, towardsWhite(brand.upload, 0.35)}
                                              : QList<QColor>{brand.download, brand.accentSecond};
  inputs.idle = phase == TestPhase::idle;
  inputs.failed = phase == TestPhase::failed;
  const SpeedRing::Inputs& shown = speedRing->inputs();
  if (inputs.progress != shown.progress || inputs.fraction != shown.fraction || inputs.colours != shown.colours ||
      inputs.idle != shown.idle || inputs.failed != shown.failed)
    speedRing->setInputs(std::move(inputs));
  const QString text = progressText(overall);
  if (text != shownProgress) {
    // Stored even when no assistive technology is active, since progressText() can be asked at any
    // time.
    shownProgress = text;
    if (QAccessible::isActive()) {
      QAccessibleValueChangeEvent event(this, text);
      QAccessible::updateAccessibility(&event);
    }
  }
  middle->showValues(controller, unit);
}

void TestRing::setSide(int value) {
  ringSide = value;
  setFixedHeight(value);
  _place();
}

void TestRing::resizeEvent(QResizeEvent*) { _place(); }

// With a width of 600 and a side of 418 the ring starts at 91. In a widget narrower than the ring
// the offset is negative, so both sides are cut alike.
void TestRing::_place() { speedRing->setGeometry((width() - ringSide) / 2, 0, ringSide, ringSide); }
