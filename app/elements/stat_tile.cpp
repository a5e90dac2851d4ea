/*
 * Paints an icon circle, a value and a label from top to bottom, working out fonts and text
 * fitting again at each paint instead of storing them. The size hints add up the same constants
 * and fonts that the paint steps through, so a change to the vertical layout belongs in both. The
 * spoken text travels separately from the painting and is handed over at construction and on each
 * new value.
 */
#include "app/elements/stat_tile.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/painted_text.h"

StatTile::StatTile(QString icon, QColor color, QString value, QString label, QWidget* parent)
    : QWidget(parent),
      icon(std::move(icon)),
      color(std::move(color)),
      valueText(std::move(value)),
      label(std::move(label)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  PaintedText::expose(this);
  PaintedText::setText(this, spokenText());
}

void StatTile::setValue(const QString& value) {
  valueText = value;
  PaintedText::setText(this, spokenText());
  update();
}

QString StatTile::spokenText() const { return tr("%1, %2").arg(valueText, label); }

QFont StatTile::_valueFont(double scale) const {
  const TextStyle style = Theme::of(this).textTheme.titleMedium.withWeight(QFont::ExtraBold);
  return style.font(font(), scale);
}

QFont StatTile::_labelFont() const { return Theme::of(this).textTheme.labelSmall.font(font(), userTextScale()); }

double StatTile::valueScale() const {
  const TextStyle style = Theme::of(this).textTheme.titleMedium.withWeight(QFont::ExtraBold);
  return fitTextScaler(this, {valueText}, style, width());
}

// Cut for the current width at each call; the stored label stays whole for spokenText.
QString StatTile::shownLabel() const { return QFontMetricsF(_labelFont()).elidedText(label, Qt::ElideRight, width()); }

// The circle alone sets the least width, because the value can shrink and the label can be cut.
// The height has no such give, and the fixed vertical policy makes it the tile's height.
QSize StatTile::minimumSizeHint() const {
  const double value = QFontMetricsF(_valueFont(userTextScale())).height();
  const double small = QFontMetricsF(_labelFont()).height();
  return QSize(kCircle, int(std::ceil(kCircle + kCircleGap + value + kValueGap + small)));
}

// Wide enough for the value unshrunk at the user's scale and the label uncut.
QSize StatTile::sizeHint() const {
  const double valueWidth = QFontMetricsF(_valueFont(userTextScale())).horizontalAdvance(valueText);
  const double labelWidth = QFontMetricsF(_labelFont()).horizontalAdvance(label);
  return QSize(int(std::ceil(std::max({double(kCircle), valueWidth, labelWidth}))), minimumSizeHint().height());
}

void StatTile::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor circle = color;
  // The share multiplies the colour's own alpha: a colour at 0.5 gives a circle at 0.07.
  circle.setAlphaF(float(color.alphaF() * kCircleOpacity));
  painter.setPen(Qt::NoPen);
  painter.setBrush(circle);
  painter.drawEllipse(QRectF(0, 0, kCircle, kCircle));
  const double inset = (kCircle - kIconSize) / 2.0;
  AppIcons::paint(painter, QRectF(inset, inset, kIconSize, kIconSize), icon, color, kIconStroke);

  // The value keeps its line height at the user's scale, so tiles in a row stay aligned.
  const QFont valueFont = _valueFont(valueScale());
  const double valueLine = QFontMetricsF(_valueFont(userTextScale())).height();
  const QRectF valueBox(0, kCircle + kCircleGap, width(), valueLine);
  painter.setFont(valueFont);
  painter.setPen(theme.colorScheme.onSurface);
  painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, valueText);

  painter.setFont(_labelFont());
  painter.setPen(theme.mutedText());
  // The label gets what is left below the value: with a value line of 24 the value box ends at 68
  // and the label starts at 70.
  const QRectF labelBox(0, valueBox.bottom() + kValueGap, width(), height() - valueBox.bottom() - kValueGap);
  painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shownLabel());
}
