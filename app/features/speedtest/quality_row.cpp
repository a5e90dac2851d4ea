/*
 * Rates a speed test result for three uses and paints the ratings as chips. The thresholds produce
 * plain strings, from which the list of ratings is built; the row makes one badge for each rating
 * and owns it as its parent. A single flow routine both measures and places the badges, so the
 * height reported to the layout and the actual arrangement can't drift apart.
 */
#include "app/features/speedtest/quality_row.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/core/app_icons.h"
#include "app/core/theme/theme.h"
#include "app/data/speed_test_result.h"
#include "app/features/speedtest/speed_test_text.h"

QString QualityRating::streaming(double downloadMbps) {
  if (downloadMbps >= 25) return QStringLiteral("4K");
  if (downloadMbps >= 5) return QStringLiteral("HD");
  return QStringLiteral("SD");
}

// Jitter counts only towards the top rating: a ping of 20 ms with 15 ms of jitter is "Good", and
// from 70 ms on the result is "Laggy" however steady it is.
QString QualityRating::gaming(double pingMs, double jitterMs) {
  if (pingMs < 30 && jitterMs < 10) return QStringLiteral("Great");
  if (pingMs < 70) return QStringLiteral("Good");
  return QStringLiteral("Laggy");
}

// Ping can cost the top rating but not more: 5 Mbit/s at 150 ms is "OK", and "Poor" comes from an
// upload below 1 Mbit/s alone.
QString QualityRating::videoCalls(double uploadMbps, double pingMs) {
  if (uploadMbps >= 3 && pingMs < 100) return QStringLiteral("Great");
  if (uploadMbps >= 1) return QStringLiteral("OK");
  return QStringLiteral("Poor");
}

// `poor` is found by comparing with the lowest rating's text, so a reworded rating has to change
// here as well.
QList<QualityRating> QualityRating::of(const SpeedTestResult& result) {
  const QString streamingRating = streaming(result.download);
  const QString gamingRating = gaming(result.ping, result.jitter);
  const QString callsRating = videoCalls(result.upload, result.ping);
  return {
      {QStringLiteral("television"), QStringLiteral("Streaming"), streamingRating, streamingRating == "SD"},
      {QStringLiteral("gamepad"), QStringLiteral("Gaming"), gamingRating, gamingRating == "Laggy"},
      {QStringLiteral("video"), QStringLiteral("Video calls"), callsRating, callsRating == "Poor"},
  };
}

// ---- QualityBadge

QualityBadge::QualityBadge(QualityRating rating, QWidget* parent) : QWidget(parent), shown(std::move(rating)) {
  // The chip's text is painted rather than held in labels, so assistive tools get it from here, as
  // in "Streaming: 4K".
  setAccessibleName(shown.label + QStringLiteral(": ") + shown.rating);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont QualityBadge::_labelFont() const { return SpeedTestText::font(SpeedTestText::types().labelLarge, font()); }

QFont QualityBadge::_ratingFont() const {
  return SpeedTestText::font(SpeedTestText::types().labelLarge.withWeight(QFont::Bold), font());
}

QSize QualityBadge::sizeHint() const {
  const QFontMetricsF label(_labelFont()), rating(_ratingFont());
  // Adds up the same steps paintEvent() takes from left to right, so the two must change together.
  // The fixed parts come to 12 + 18 + 6 + 6 + 14 = 56 pixels plus both texts, rounded up so that a
  // fraction of a pixel isn't cut off.
  const double width = kPadding.left() + kIconSize + kGap + label.horizontalAdvance(shown.label) + kGap +
                       rating.horizontalAdvance(shown.rating) + kPadding.right();
  const double height = kPadding.top() + std::max<double>(kIconSize, rating.height()) + kPadding.bottom();
  return {int(std::ceil(width)), int(std::ceil(height))};
}

void QualityBadge::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  const QColor tone = shown.poor ? theme.colorScheme.error : theme.brand.accent;
  const QColor ratingInk = shown.poor ? theme.colorScheme.error : theme.brand.accentText;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  QColor background = tone;
  background.setAlphaF(float(kBackgroundOpacity));
  painter.fillPath(shape, background);

  double x = kPadding.left();
  AppIcons::paint(painter, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), shown.icon, tone, 1.8);
  x += kIconSize + kGap;
  painter.setFont(_labelFont());
  painter.setPen(palette().color(QPalette::WindowText));
  const double labelWidth = QFontMetricsF(_labelFont()).horizontalAdvance(shown.label);
  // The extra pixel is slack against rounding; `x` advances without it, so the gap stays exact.
  painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown.label);
  x += labelWidth + kGap;
  painter.setFont(_ratingFont());
  painter.setPen(ratingInk);
  painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown.rating);
}

// ---- QualityRow

QualityRow::QualityRow(const SpeedTestResult& result, QWidget* parent) : QWidget(parent) {
  for (QualityRating& rating : QualityRating::of(result)) items.append(new QualityBadge(std::move(rating), this));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// With `apply` false this only measures. For badges 100, 120 and 110 wide in a width of 250, the
// first two share a line (228), the third would need 346 and wraps; the lines then start at x = 11
// and x = 70.
int QualityRow::_flow(int width, bool apply) const {
  // Lines of badges, each as wide as it can be within `width`.
  QList<QList<QualityBadge*>> lines(1);
  int lineWidth = 0;
  for (QualityBadge* badge : items) {
    const int w = badge->sizeHint().width();
    // A line's first badge is accepted even when it is wider than the row, so no line stays empty.
    if (!lines.last().isEmpty() && lineWidth + kSpacing + w > width) {
      lines.append(QList<QualityBadge*>());
      lineWidth = 0;
    }
    lineWidth += (lines.last().isEmpty() ? 0 : kSpacing) + w;
    lines.last().append(badge);
  }
  int y = 0;
  for (const auto& line : lines) {
    int total = -kSpacing, tallest = 0;
    for (QualityBadge* badge : line) {
      total += kSpacing + badge->sizeHint().width();
      tallest = std::max(tallest, badge->sizeHint().height());
    }
    // A line wider than the row starts at the left edge instead of at a negative x.
    int x = std::max(0, (width - total) / 2);
    for (QualityBadge* badge : line) {
      if (apply) badge->setGeometry(QRect(QPoint(x, y), badge->sizeHint()));
      x += badge->sizeHint().width() + kSpacing;
    }
    y += tallest + kSpacing;
  }
  return y - kSpacing;
}

int QualityRow::heightForWidth(int width) const { return _flow(width, false); }

QSize QualityRow::sizeHint() const {
  int natural = -kSpacing;
  for (QualityBadge* badge : items) natural += kSpacing + badge->sizeHint().width();
  return {natural, _flow(width() > 0 ? width() : natural, false)};
}

// A zero minimum lets a layout squeeze the row below its one-line width, which is what makes
// wrapping possible.
QSize QualityRow::minimumSizeHint() const { return {0, 0}; }

void QualityRow::resizeEvent(QResizeEvent*) {
  _flow(width(), true);
  updateGeometry();  // the number of lines may have changed
}
