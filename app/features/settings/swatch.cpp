/*
 * Draws the round accent swatches and arranges them in rows of even length. The owner sets
 * selection and colour from outside: setSelected animates one number between 0 and 1 that painting
 * reads for the ring and the icons, while enter animates a second one for the size. For a given
 * width the row asks swatchSpacing first and swatchBlockWidth second, and positions turns both
 * into coordinates. The height calculation and the resize use those same coordinates, so the
 * reported height matches the rows laid out.
 */
#include "app/features/settings/swatch.h"

#include <algorithm>
#include <cmath>

#include <QConicalGradient>
#include <QPainter>
#include <QTimer>

#include "app/core/app_icons.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/contrast.h"
#include "app/core/theme/theme.h"

Swatch::Swatch(QString name, std::optional<QColor> colour, bool custom, QWidget* parent)
    : QAbstractButton(parent), swatchName(std::move(name)), fill(colour), custom(custom) {
  // A click leaves the checked state alone, because nextCheckState is overridden to do nothing.
  // setSelected writes it, so the state follows the owner's choice rather than the click.
  setCheckable(true);
  setFixedSize(kSize, kSize);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(swatchName);
  setAccessibleName(swatchName + QStringLiteral(" accent"));
  selection.setDuration(kRingMs);
  selection.setEasingCurve(QEasingCurve::OutCubic);
  connect(&selection, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
    shownSelection = t.toDouble();
    update();
  });
  entrance.setStartValue(0.0);
  entrance.setEndValue(1.0);
  entrance.setDuration(kEnterMs);
  // OutBack runs past 1 before it settles, so the swatch briefly grows beyond its final size.
  entrance.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
  connect(&entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
    scale = t.toDouble();
    update();
  });
}

void Swatch::setColour(std::optional<QColor> value) {
  if (fill == value) return;
  fill = value;
  update();
}

void Swatch::setSelected(bool value) {
  // Set before the early return, so that the checked state agrees with `value` even when the
  // selection itself is unchanged.
  setChecked(value);
  if (selected == value) return;
  selected = value;
  selection.stop();
  if (FramePacing::reducedMotion() || !isVisible()) {
    shownSelection = value ? 1 : 0;
    update();
    return;
  }
  // Starting from the value now shown lets a selection reversed halfway turn back from there
  // instead of jumping to an end.
  selection.setStartValue(shownSelection);
  selection.setEndValue(value ? 1.0 : 0.0);
  selection.start();
}

void Swatch::enter(int delayMs) {
  if (FramePacing::reducedMotion()) return;
  scale = 0;
  update();
  // With the swatch as the timer's context, the delayed start is dropped if the swatch is
  // destroyed first.
  QTimer::singleShot(delayMs, this, [this] { entrance.start(); });
}

void Swatch::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  painter.scale(scale, scale);
  const double outer = kSize / 2.0;

  QColor ring = fill.value_or(theme.colorScheme.primary);
  ring.setAlphaF(float(ring.alphaF() * shownSelection));
  painter.setPen(QPen(ring, kRingWidth));
  painter.setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so the radius is 24 − 1.25 = 22.75 and the ring's outer edge
  // meets the widget's edge at 24.
  const double ringRadius = outer - kRingWidth / 2;
  painter.drawEllipse(QPointF(), ringRadius, ringRadius);

  const double inner = outer - kRingWidth - kRingGap;
  if (fill) {
    painter.setBrush(*fill);
  } else {
    QConicalGradient rainbow(QPointF(), 90);
    // The hue runs from just under 1 down to 0. Both ends are red, so the circle closes without a
    // visible seam.
    for (int i = 0; i <= 6; ++i) rainbow.setColorAt(i / 6.0, QColor::fromHsvF(float(1.0 - i / 6.0) * 0.999f, 0.85f, 1));
    painter.setBrush(rainbow);
  }
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(), inner, inner);

  const QRectF iconBox(-11, -11, 22, 22);
  const QColor onFill = fill ? fillFor(*fill).text : QColor(Qt::white);
  painter.setOpacity(shownSelection);
  AppIcons::paint(painter, iconBox, QStringLiteral("check"), onFill, 2.6);
  if (custom) {
    // The pen fades out exactly as the check mark fades in, both driven by shownSelection.
    painter.setOpacity(1 - shownSelection);
    AppIcons::paint(painter, iconBox.adjusted(1, 1, -1, -1), QStringLiteral("pen"), Qt::white, 2.2);
  }
  painter.setOpacity(1);
  if (hasFocus()) {
    painter.setPen(QPen(theme.colorScheme.onSurface, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(), outer - 1, outer - 1);
  }
}

namespace {

constexpr double kSwatch = Swatch::kSize;
constexpr double kWidestSpacing = 12;
constexpr double kNarrowestSpacing = 6;
constexpr int kCount = SwatchRow::kCount;

// How many swatches a row holds when the ten are spread over balanced rows, given how many fit.
int balancedPerRow(int fit) {
  // Both divisions round up. If 8 fit, ten swatches need 2 rows and so 5 per row; if 4 fit, they
  // need 3 rows of at most 4. `fit` must be at least 1, which both callers ensure by clamping.
  const int rows = (kCount + fit - 1) / fit;
  return (kCount + rows - 1) / rows;
}

}  // namespace

double swatchSpacing(double width) {
  if (!std::isfinite(width) || width >= kCount * kSwatch + (kCount - 1) * kWidestSpacing) return kWidestSpacing;
  // Counts how many swatches fit at the narrowest spacing: n of them take 54n − 6. A width of 280
  // gives 286 / 54, so 5.
  const int fit = std::clamp(int(std::floor((width + 6) / 54)), 1, kCount);
  const int k = balancedPerRow(fit);
  if (k <= 1) return kWidestSpacing;
  // Spreads the leftover over the gaps: at 280 with 5 per row, (280 − 240) / 4 − 0.01 = 9.99. The
  // hundredth taken off keeps rounding from making swatchBlockWidth count one swatch fewer.
  return std::clamp((width - kSwatch * k) / (k - 1) - 0.01, kNarrowestSpacing, kWidestSpacing);
}

double swatchBlockWidth(double width, double spacing) {
  if (!std::isfinite(width) || width >= kCount * kSwatch + (kCount - 1) * spacing) return width;
  const int fit = std::clamp(int(std::floor((width + spacing) / (spacing + kSwatch))), 1, kCount);
  const int k = balancedPerRow(fit);
  // The 0.02 is slack for the rounding that positions gathers while adding up x, which could
  // otherwise push the last swatch of a row onto the next.
  return kSwatch * k + (k - 1) * spacing + 0.02;
}

SwatchRow::SwatchRow(QList<Swatch*> swatches, QWidget* parent) : QWidget(parent), items(std::move(swatches)) {
  for (Swatch* swatch : std::as_const(items)) swatch->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QList<QPointF> SwatchRow::positions(double width) const {
  const double spacing = swatchSpacing(width);
  const double block = swatchBlockWidth(width, spacing);
  QList<QPointF> at;
  double x = 0, y = 0;
  for (qsizetype i = 0; i < items.size(); ++i) {
    // The test for x > 0 keeps the first swatch of a row in place even if it is wider than the
    // block, so no row stays empty.
    if (x > 0 && x + kSwatch > block) {
      x = 0;
      y += kSwatch + kRunSpacing;
    }
    at.append({x, y});
    x += kSwatch + spacing;
  }
  return at;
}

int SwatchRow::heightForWidth(int width) const {
  const QList<QPointF> at = positions(width);
  return at.isEmpty() ? 0 : int(at.back().y() + kSwatch);
}

QSize SwatchRow::sizeHint() const {
  const int width = int(kCount * kSwatch + (kCount - 1) * kWidestSpacing);
  return {width, heightForWidth(width)};
}

void SwatchRow::resizeEvent(QResizeEvent*) {
  const QList<QPointF> at = positions(width());
  for (qsizetype i = 0; i < items.size(); ++i) items[i]->move(at[i].toPoint());
}

void SwatchRow::showEvent(QShowEvent*) {
  // The entrance plays on the first show only; hiding and showing the row again leaves the
  // swatches at full size.
  if (entered) return;
  entered = true;
  for (qsizetype i = 0; i < items.size(); ++i) items[i]->enter(int(i) * Swatch::kEnterStaggerMs);
}
