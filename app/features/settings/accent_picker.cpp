/*
 * Lets the user mix an accent colour from hue, saturation and brightness, and returns it once
 * applied. A pointer, key or screen-reader action on a slider ends in GradientSlider::change,
 * whose callback stores the new part in PickerBody. PickerBody then rebuilds the colour, sends it
 * to the preview and sample button, recolours the two dependent tracks and reports it onward.
 * showAccentPicker keeps the last reported colour outside the dialog and hands it back only after
 * Apply.
 */
#include "app/features/settings/accent_picker.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/frame_pacing.h"
#include "app/core/theme/color_scheme.h"
#include "app/core/theme/contrast.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_dialog.h"

namespace {

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

constexpr int kLabelGap = 6;

// A colour that glides to each new value over the picker's 150 ms.
class GlidingColour : public QObject {
 public:
  // `owner` is the widget that holds this object as a member; it is repainted at each step and has
  // to live at least as long.
  GlidingColour(QColor start, QWidget* owner) : shown(start), owner(owner) {
    glide.setDuration(PickerBody::kColourMs);
    // Set before listening: setting them reports a value, which would blend colours not yet given.
    glide.setStartValue(0.0);
    glide.setEndValue(1.0);
    // Each step blends afresh between the two end colours, so rounding does not build up along the
    // glide.
    connect(&glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
      shown = lerpColor(from, to, t.toDouble());
      this->owner->update();
    });
  }

  // Starting from `shown` rather than the last target means a glide interrupted halfway goes on
  // from the colour on screen, without a jump. This matters while a slider is dragged, when
  // targets follow one another quickly.
  void moveTo(const QColor& target) {
    from = shown;
    to = target;
    // Starting a running animation has no effect, so it is stopped first to begin again at 0.
    glide.stop();
    if (FramePacing::reducedMotion()) {
      shown = target;
      owner->update();
      return;
    }
    glide.start();
  }

  QColor shown;

 private:
  QColor from, to;
  QWidget* owner;
  QVariantAnimation glide;
};

// The colour as a rounded box with its hex code in extra-bold type, shrunk to fit one line.
class ColourPreview : public QWidget {
 public:
  explicit ColourPreview(QColor colour) : colour(colour, this) {
    setFixedHeight(PickerBody::kPreviewHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The accessible name gives the target at once, while the painted box and its code pass through
  // the colours between.
  void setColour(const QColor& value) {
    colour.moveTo(value);
    setAccessibleName(tr("Preview ") + PickerBody::hexCode(value));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = colour.shown;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    // Picks whichever of white and black stands out more from the colour being painted, with a tie
    // going to white. It is decided anew in each frame, so the text can switch during a glide. A
    // pale yellow gets dark text, a deep blue white.
    const bool white = contrastRatio(Qt::white, fill) >= contrastRatio(Qt::black, fill);
    QColor text = white ? QColor(Qt::white) : QColor(0, 0, 0, int(0.85 * 255));
    const QString code = PickerBody::hexCode(fill);
    const TextStyle style = types().titleLarge.withWeight(QFont::ExtraBold);
    // The code is fitted to the width less 24 pixels, which leaves 12 free on each side when
    // centred.
    const double scale = fitTextScaler(this, {code}, style, width() - 24.0);
    painter.setFont(style.font(font(), scale));
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, code);
  }

 private:
  GlidingColour colour;
};

// A filled button reading "Button" in the colours of fillFor of the colour; it only shows them.
class SampleButton : public QWidget {
 public:
  explicit SampleButton(QColor colour) : fill(fillFor(colour).fill, this), text(fillFor(colour).text, this) {
    setFixedHeight(PickerBody::kPreviewHeight);
    setAccessibleName(tr("Sample button"));
  }
  // The pair is worked out once for the final colour, then fill and text glide separately to their
  // own targets.
  void setColour(const QColor& value) {
    const FillPair pair = fillFor(value);
    fill.moveTo(pair.fill);
    text.moveTo(pair.text);
  }
  // The width is measured with the font paintEvent uses, plus 24 pixels on each side. The text is
  // not shrunk here, so the two must keep the same font.
  QSize sizeHint() const override {
    const QFontMetrics metrics(_font());
    return {metrics.horizontalAdvance(tr("Button")) + 48, PickerBody::kPreviewHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.shown);
    const double radius = Theme::of(this).components.filledButton.radius;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(_font());
    painter.setPen(text.shown);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, tr("Button"));
  }

 private:
  QFont _font() const { return types().titleSmall.withWeight(QFont::Bold).font(font(), userTextScale()); }
  GlidingColour fill, text;
};

// What a screen reader hears of a gradient slider: its label, its value as a percentage, and the
// increase and decrease actions, each 5 %.
class GradientSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit GradientSliderAccessible(GradientSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  // Qt asks here for the value interface; without this branch assistive tools would not find the
  // current value and range.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    const GradientSlider* s = slider();
    const double value = s->value();
    switch (t) {
      case QAccessible::Name:
        return slider()->label();
      case QAccessible::Value:
        return GradientSlider::percent(value);
      case QAccessible::Description:
        // Both results are held to the slider's limits, so they name what the action will really
        // reach: at 98 % with an upper limit of 100 %, an increase is announced as 100 %.
        return QStringLiteral("Increases to %1, decreases to %2")
            .arg(GradientSlider::percent(std::min(s->highest(), value + GradientSlider::kStep)),
                 GradientSlider::percent(std::max(s->lowest(), value - GradientSlider::kStep)));
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QVariant currentValue() const override { return slider()->value(); }
  // Going through change() clamps the value and reports it to the owner just like a drag or key
  // press.
  void setCurrentValue(const QVariant& value) override { slider()->change(value.toDouble()); }
  QVariant maximumValue() const override { return slider()->highest(); }
  QVariant minimumValue() const override { return slider()->lowest(); }
  QVariant minimumStepSize() const override { return GradientSlider::kStep; }

  // This list replaces the base class's own, so only these two actions are offered.
  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  void doAction(const QString& action) override {
    if (action == increaseAction()) slider()->change(slider()->value() + GradientSlider::kStep);
    if (action == decreaseAction()) slider()->change(slider()->value() - GradientSlider::kStep);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  GradientSlider* slider() const { return static_cast<GradientSlider*>(widget()); }
};

// Qt calls the factory for objects of other classes too; returning null lets it go on looking for
// a suitable interface. The name is compared as text and must follow the class if that is renamed.
QAccessibleInterface* gradientSliderAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("GradientSlider") && object && object->isWidgetType())
    return new GradientSliderAccessible(static_cast<GradientSlider*>(object));
  return nullptr;
}

// Hue is given in degrees and the rest from 0 to 1, while Qt wants the hue as a fraction too: 60
// becomes one sixth.
QColor hsv(double hue, double saturation, double value, double alpha = 1) {
  return QColor::fromHsvF(float(hue / 360.0), float(saturation), float(value), float(alpha));
}

}  // namespace

GradientSlider::GradientSlider(QString label, double value, QList<QColor> track, std::function<void(double)> onChanged,
                               QWidget* parent)
    : GradientSlider(std::move(label), value, Limits{}, std::move(track), std::move(onChanged), parent) {}

GradientSlider::GradientSlider(QString label, double value, Limits limits, QList<QColor> track,
                               std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent),
      name(std::move(label)),
      limits{std::clamp(limits.lowest, 0.0, 1.0), std::clamp(limits.highest, std::clamp(limits.lowest, 0.0, 1.0), 1.0)},
      current(std::clamp(value, this->limits.lowest, this->limits.highest)),
      colours(std::move(track)),
      onChanged(std::move(onChanged)) {
  // A static local runs its initialiser once per process, so the factory is installed with the
  // first slider and not again for each further one.
  static const bool installed = [] {
    QAccessible::installFactory(&gradientSliderAccessible);
    return true;
  }();
  Q_UNUSED(installed);
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(name);
}

QString GradientSlider::percent(double value) { return QString::number(std::lround(value * 100)) + QLatin1Char('%'); }

// The height is the label line, the gap and the thumb, the same parts paintEvent stacks from top
// to bottom.
QSize GradientSlider::sizeHint() const {
  const QFontMetrics metrics(types().labelLarge.font(font(), userTextScale()));
  return {240, metrics.height() + kLabelGap + kThumb};
}

// Sets the value without calling `onChanged`, so the owner can move the thumb without getting its
// own change back. User input goes through change() instead.
void GradientSlider::setValue(double value) {
  current = std::clamp(value, limits.lowest, limits.highest);
  update();
}

void GradientSlider::setTrack(QList<QColor> value) {
  colours = std::move(value);
  update();
}

// Undoes the thumb placement in paintEvent: the thumb's centre travels from half a thumb inside
// the left edge to half a thumb inside the right. If the thumb were 40 wide in a 240-pixel slider,
// there would be 200 pixels of travel and x = 120 would give 0.5. With no room to travel the
// current value stays, which also avoids dividing by zero.
double GradientSlider::valueAt(double x) const {
  const double room = width() - kThumb;
  if (room <= 0) return current;
  return std::clamp((x - kThumb / 2.0) / room, limits.lowest, limits.highest);
}

// Pointer, keys and assistive tools all come through here. An unchanged value ends early, so
// dragging on past a limit reports nothing more. `current` is stored before the notifications, so
// whoever reads the slider during them sees the new value.
void GradientSlider::change(double value) {
  value = std::clamp(value, limits.lowest, limits.highest);
  if (value == current) return;
  current = value;
  update();
  QAccessibleValueChangeEvent event(this, current);
  QAccessible::updateAccessibility(&event);
  if (onChanged) onChanged(current);
}

QRectF GradientSlider::_trackArea() const { return QRectF(0, height() - kThumb, width(), kThumb); }

void GradientSlider::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont labelFont = types().labelLarge.withWeight(QFont::DemiBold).font(font(), userTextScale());
  painter.setFont(labelFont);
  painter.setPen(theme.mutedText());
  painter.drawText(QRectF(0, 0, width(), height() - kThumb - kLabelGap), Qt::AlignLeft | Qt::AlignBottom, name);

  const QRectF area = _trackArea();
  const QRectF track(kInset, area.center().y() - kTrackHeight / 2.0, width() - 2 * kInset, kTrackHeight);
  QLinearGradient gradient(track.topLeft(), track.topRight());
  // Colours are spread evenly from 0 to 1: seven of them sit one sixth apart. A single colour goes
  // at 0, since the division would otherwise be by zero.
  for (qsizetype i = 0; i < colours.size(); ++i)
    gradient.setColorAt(colours.size() > 1 ? double(i) / double(colours.size() - 1) : 0, colours[i]);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);

  // Value 0 puts the thumb flush with the left edge and 1 flush with the right; valueAt must
  // change along with this formula.
  const QRectF thumb(current * (width() - kThumb), area.top(), kThumb, kThumb);
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawEllipse(thumb.translated(0, 1.5).adjusted(-1, -1, 1, 1));
  painter.setPen(QPen(QColor(0, 0, 0, int(0.12 * 255)), 1));
  painter.setBrush(Qt::white);
  // Half a pixel inward keeps the one-pixel outline within the thumb's area.
  painter.drawEllipse(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
  if (hasFocus()) {
    painter.setPen(QPen(theme.colorScheme.onSurface, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(thumb.adjusted(-3, -3, 3, 3));
  }
}

void GradientSlider::mousePressEvent(QMouseEvent* event) { change(valueAt(event->position().x())); }

void GradientSlider::mouseMoveEvent(QMouseEvent* event) {
  // The button is checked because moves can also arrive with no button or another one held.
  if (event->buttons() & Qt::LeftButton) change(valueAt(event->position().x()));
}

void GradientSlider::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      change(current - kKeyStep);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      change(current + kKeyStep);
      break;
    case Qt::Key_PageDown:
      change(current - kPageStep);
      break;
    case Qt::Key_PageUp:
      change(current + kPageStep);
      break;
    case Qt::Key_Home:
      change(limits.lowest);
      break;
    case Qt::Key_End:
      change(limits.highest);
      break;
    default:
      // Other keys go to the base class unaccepted, so the dialog can still act on Escape, for
      // example.
      QWidget::keyPressEvent(event);
      return;
  }
  // Handled keys are accepted even at a limit, where the value no longer changes, so they do not
  // pass on to a parent widget.
  event->accept();
}

// The start colour is split into parts and each is brought into the range its slider allows. Qt
// gives greys a hue of -1, which becomes 0, and their saturation is raised to the minimum.
// colour() can therefore differ from `start` from the outset, but `onChanged` is not called until
// a slider moves. Alpha has no slider and is carried through as it was.
PickerBody::PickerBody(QColor start, std::function<void(QColor)> onChanged, QWidget* parent)
    : QWidget(parent),
      h(std::clamp(double(start.hsvHueF()) * 360.0, 0.0, kMaxHue)),
      s(std::clamp(double(start.hsvSaturationF()), kMinSaturation, 1.0)),
      v(std::clamp(double(start.valueF()), kMinValue, 1.0)),
      alpha(start.alphaF()),
      onChanged(std::move(onChanged)) {
  auto* preview = new ColourPreview(start);
  auto* sample = new SampleButton(start);
  previewBox = preview;
  sampleButton = sample;
  // Each slider keeps its own limits, so what it shows and reads out is the value the colour uses.
  hueSlider = new GradientSlider(
      tr("Hue"), h / 360.0, {0, kMaxHue / 360.0},
      {hsv(0, 1, 1), hsv(60, 1, 1), hsv(120, 1, 1), hsv(180, 1, 1), hsv(240, 1, 1), hsv(300, 1, 1), hsv(359.999, 1, 1)},
      [this](double value) {
        // Multiplying back by 360 can round to slightly above the limit, so the hue is capped once
        // more.
        h = std::min(360.0 * value, kMaxHue);
        _changed();
      });
  saturationSlider = new GradientSlider(tr("Saturation"), s, {kMinSaturation, 1}, {}, [this](double value) {
    s = value;
    _changed();
  });
  brightnessSlider = new GradientSlider(tr("Brightness"), v, {kMinValue, 1}, {}, [this](double value) {
    v = value;
    _changed();
  });
  auto* top = new QHBoxLayout;
  top->setSpacing(kGap);
  top->addWidget(preview, 1);
  top->addWidget(sample);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSliderGap);
  column->addLayout(top);
  for (GradientSlider* slider : sliders()) column->addWidget(slider);
  // This gives the preview its accessible name; the colour is the one it already shows, so nothing
  // visibly glides.
  preview->setColour(start);
  // Saturation and brightness were created with empty tracks, which are filled here once all the
  // sliders exist.
  _updateTracks();
}

QColor PickerBody::colour() const { return hsv(h, s, v, alpha); }

// Each part is padded to two digits, so 255, 128 and 10 give #FF800A. Alpha is left out.
QString PickerBody::hexCode(const QColor& colour) {
  return QStringLiteral("#%1%2%3")
      .arg(colour.red(), 2, 16, QLatin1Char('0'))
      .arg(colour.green(), 2, 16, QLatin1Char('0'))
      .arg(colour.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Each of these tracks depends on the other parts of the colour, so both are redone after any
// change. The hue track always shows the full colours and stays as built.
void PickerBody::_updateTracks() {
  saturationSlider->setTrack({hsv(h, 0, v), hsv(h, 1, v)});
  brightnessSlider->setTrack({hsv(h, s, 0.25), hsv(h, s, 1)});
}

// Call it after `h`, `s` or `v` has been stored. The casts rely on the constructor having put
// exactly these types in the two members. Setting tracks does not report a change, so this does
// not call itself again.
void PickerBody::_changed() {
  const QColor now = colour();
  static_cast<ColourPreview*>(previewBox)->setColour(now);
  static_cast<SampleButton*>(sampleButton)->setColour(now);
  _updateTracks();
  if (onChanged) onChanged(now);
}

QCoro::Task<std::optional<QColor>> showAccentPicker(QWidget* context, QColor current) {
  // The callback and this coroutine share the colour, so it can still be read after the dialog has
  // ended, without touching `body`. It starts as `current`, so applying without moving a slider
  // returns the original colour, unclamped.
  auto picked = std::make_shared<QColor>(current);
  auto* body = new PickerBody(current, [picked](QColor colour) { *picked = colour; });
  // Built before the co_await: GCC 12 cannot keep a braced list's array alive across one.
  QList<DialogAction<bool>> actions;
  actions.append({QStringLiteral("Apply"), true, true});
  actions.append({QStringLiteral("Cancel"), false});
  const std::optional<bool> apply = co_await showAppDialog<bool>(
      context, actions, QStringLiteral("pen"), QStringLiteral("Custom accent"), DialogOptions{body, false, {}});
  // An empty answer, with neither button chosen, counts the same as Cancel, and the caller gets no
  // colour.
  if (!apply || !*apply) co_return std::nullopt;
  co_return *picked;
}
