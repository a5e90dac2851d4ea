/*
 * Turns a fraction and a size into a row of rising bars and paints them. The geometry and colours
 * are worked out apart from the painter, so they can be read without drawing.
 */
#include "app/elements/level_bars.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "app/core/theme/color_scheme.h"

int LevelBars::litCount() const {
  // Written as a negation so that NaN gives 0 as well.
  if (!(in.fraction > 0)) return 0;
  // Anything above zero lights at least one bar: 0.01 × 30 rounds to 0 and is raised to 1.
  return std::clamp(int(std::lround(std::min(in.fraction, 1.0) * kCount)), 1, kCount);
}

QList<LevelBars::Bar> LevelBars::bars(QSizeF size) const {
  // 116 equals the 29 gaps of 4, so the bars span the width: 416 gives bars 10 wide, the last
  // ending at 29 × 14 + 10 = 416.
  const double width = std::max(0.0, (size.width() - kReservedWidth) / kCount);
  const int lit = litCount();
  QList<Bar> result;
  result.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    const double t = double(i) / (kCount - 1);
    const double height = size.height() * (0.28 + 0.72 * t);
    const QRectF rect(i * (width + kGap), size.height() - height, width, height);
    const bool on = i < lit;
    result.append({rect, on ? lerpColor(in.start, in.end, t) : in.unlit, on});
  }
  return result;
}

void LevelBars::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Bar& bar : bars(size)) {
    const double radius = std::min(bar.rect.width(), bar.rect.height()) / 2;
    painter.setBrush(bar.colour);
    painter.drawRoundedRect(bar.rect, radius, radius);
  }
  painter.restore();
}
