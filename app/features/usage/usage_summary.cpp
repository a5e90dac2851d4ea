/*
 * Shows a period's totals as a donut beside a legend. SummaryCard keeps the last summary it was
 * given and turns it into colours, shares and formatted text for both parts; it does so again when
 * the palette changes, because they hold copies of the colours. The donut paints from stored
 * values and one progress number, which its animation moves from 0 to 1. The legend measures its
 * texts to choose one or two rows per entry and then builds its labels afresh.
 */
#include "app/features/usage/usage_summary.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/donut_painter.h"

namespace {

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// Scales the alpha the colour already has: an alpha of 0.5 with an opacity of 0.07 becomes 0.035.
QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

// The narrowest width at which wrapping need not split a word; 0 for blank text. A non-breaking
// hyphen is not white space, so "Wi‑Fi & Ethernet" counts as three words.
double widestWord(const QString& text, const QFontMetricsF& metrics) {
  double widest = 0;
  for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    widest = std::max(widest, metrics.horizontalAdvance(word));
  return widest;
}

// A round dot of a series colour.
class Dot : public QWidget {
 public:
  explicit Dot(QColor colour) : colour(std::move(colour)) { setFixedSize(LegendList::kDot, LegendList::kDot); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  QColor colour;
};

const TextStyle& labelStyle() {
  static const TextStyle style = types().bodyMedium;
  return style;
}

const TextStyle& valueStyle() {
  static const TextStyle style = types().titleSmall.withWeight(QFont::Bold);
  return style;
}

}  // namespace

// ---- FittedLabel

FittedLabel::FittedLabel(const QString& text, TextStyle style, Qt::Alignment alignment, QWidget* parent)
    : QLabel(text, parent), style(std::move(style)) {
  setAlignment(alignment | Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  _fit();
}

void FittedLabel::setFittedText(const QString& value) {
  if (value == text()) return;
  setText(value);
  _fit();
}

// QLabel would ask for the width of its text as a minimum, which would keep a layout from
// narrowing the label to where _fit has to shrink it.
QSize FittedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void FittedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  _fit();
}

void FittedLabel::_fit() {
  const double user = userTextScale();
  const double scale = width() > 0 ? fitTextScaler(this, {text()}, style, width()) : user;
  // The floor moves with the user's scale: at 1.5 the text stops shrinking at 0.6 and may then be
  // cut off.
  const QFont fitted = style.font(QFont(), std::max(scale, 0.4 * user));
  // Setting a font makes the layout recompute, which can resize the label and lead back here;
  // leaving an unchanged font alone ends that loop.
  if (fitted != font()) setFont(fitted);
}

// ---- UsageDonut

UsageDonut::UsageDonut(QWidget* parent) : QWidget(parent) {
  countUp.setStartValue(0.0);
  countUp.setEndValue(1.0);
  countUp.setDuration(kCountUpMs);
  countUp.setEasingCurve(QEasingCurve::OutCubic);
  connect(&countUp, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    t = value.toDouble();
    update();
  });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void UsageDonut::setValues(double valueA, double valueB, QColor a2, QColor b2, double sum, const QString& newKey) {
  a = valueA;
  b = valueB;
  colourA = std::move(a2);
  colourB = std::move(b2);
  total = sum;
  // New values under the same key show at the current progress, so a refresh does not count up
  // from zero again.
  if (newKey != key) {
    key = newKey;
    // start() does nothing on a running animation, so it must stop first to begin again at 0. With
    // reduced motion this also keeps a running count-up from overwriting the 1.
    countUp.stop();
    if (FramePacing::reducedMotion()) {
      t = 1;
    } else {
      t = 0;
      countUp.start();
    }
  }
  update();
}

void UsageDonut::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  DonutPainter({a, b, t, colourA, colourB, withOpacity(theme.colorScheme.onSurface, 0.07)}).paint(painter, size());
  // The width of the hole: the ring's stroke comes off both sides, and 6 px of air at each end.
  const double inner = width() - 2 * DonutPainter::kStroke - 12;
  const double scale = std::min(userTextScale(), 1.3);
  QFont big = types().titleMedium.withWeight(QFont::ExtraBold).font(font(), scale);
  const QString amount = formatBytes(total * t);
  QFontMetricsF metrics(big);
  if (metrics.horizontalAdvance(amount) > inner) {
    // Shrinks in proportion: 20 px text that is 80 wide in a hole of 60 becomes 15 px. Truncation
    // errs on the small side, and 8 px is the floor.
    big.setPixelSize(std::max(8, int(big.pixelSize() * inner / metrics.horizontalAdvance(amount))));
    metrics = QFontMetricsF(big);
  }
  const QFont small = types().labelSmall.font(font(), scale);
  const double smallHeight = QFontMetricsF(small).height();
  const double top = (height() - metrics.height() - smallHeight) / 2;
  painter.setFont(big);
  painter.setPen(theme.colorScheme.onSurface);
  painter.drawText(QRectF(0, top, width(), metrics.height()), Qt::AlignCenter, amount);
  painter.setFont(small);
  painter.setPen(theme.mutedText());
  painter.drawText(QRectF(0, top + metrics.height(), width(), smallHeight), Qt::AlignCenter, tr("total"));
}

// ---- LegendList

LegendList::LegendList(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  new QGridLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
}

// An entry with a 60 px word and a 50 px value needs 136 with the slack, so it fits in 140 but not
// in 130. One entry that is too wide decides for the whole list; an empty list fits.
bool LegendList::fitsOneLine(const QList<Entry>& entries, const QFont& label, const QFont& value, double width) {
  const QFontMetricsF labelMetrics(label), valueMetrics(value);
  return std::all_of(entries.begin(), entries.end(), [&](const Entry& entry) {
    return widestWord(entry.label, labelMetrics) + valueMetrics.horizontalAdvance(entry.value) + kRowSlack <= width;
  });
}

void LegendList::setEntries(QList<Entry> value) {
  if (value == entries) return;
  entries = std::move(value);
  _decide(true);
}

void LegendList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _decide(false);
}

void LegendList::_decide(bool force) {
  const bool fits = fitsOneLine(entries, labelStyle().font(font(), userTextScale()),
                                valueStyle().font(font(), userTextScale()), width());
  // While the width is dragged, the rows are rebuilt only when the outcome flips; new entries
  // force a rebuild even if it stays the same.
  if (!force && fits == oneLine) return;
  oneLine = fits;
  _build();
}

void LegendList::_build() {
  auto* grid = static_cast<QGridLayout*>(layout());
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(oneLine ? 10 : 8);
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (const Entry& entry : std::as_const(entries)) {
    auto* label = new QLabel(entry.label);
    label->setFont(labelStyle().font(font(), userTextScale()));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A label fits on one line by its widest word, so beside its value it breaks between words.
    label->setWordWrap(true);
    auto* value = new FittedLabel(entry.value, valueStyle(), oneLine ? Qt::AlignRight : Qt::AlignLeft);
    // On one line the value keeps its natural width and the label takes what is left.
    if (oneLine) value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(new Dot(entry.dot), row, 0, Qt::AlignVCenter);
    grid->addWidget(label, row, 1);
    if (oneLine) {
      grid->addWidget(value, row, 2);
    } else {
      // The value goes one row down, under its label, so an entry takes two rows: the first 0 and
      // 1, the second 2 and 3.
      grid->addWidget(value, ++row, 1, 1, 2);
    }
    ++row;
  }
}

// ---- SummaryCard

SummaryCard::SummaryCard(QWidget* parent)
    : GlassCard(new QWidget, {20, 20, 20, 20}, 24, parent), ring(new UsageDonut), list(new LegendList) {
  auto* row = new QHBoxLayout(content());
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(ring, 0, Qt::AlignVCenter);
  row->addWidget(list, 1, Qt::AlignVCenter);
  ring->setObjectName(QStringLiteral("usage-donut"));
  list->setObjectName(QStringLiteral("usage-legend"));
}

void SummaryCard::setSummary(const UsageSummary& summary) {
  shown = summary;
  _apply();
}

void SummaryCard::resizeEvent(QResizeEvent* event) {
  GlassCard::resizeEvent(event);
  // A share of the card's width within limits: a card 200 wide gets a ring of 88, 300 gets 108 and
  // 400 gets 116.
  const int side =
      std::clamp(int(std::lround(width() * UsageDonut::kWidthShare)), UsageDonut::kMinSide, UsageDonut::kMaxSide);
  ring->setFixedSize(side, side);
  static_cast<QHBoxLayout*>(content()->layout())->setSpacing(width() < 300 ? 14 : 20);
}

void SummaryCard::changeEvent(QEvent* event) {
  GlassCard::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) _apply();
}

void SummaryCard::_apply() {
  const Theme& theme = Theme::of(this);
  const Brand& brand = theme.brand;
  const UsageSummary& s = shown;
  QList<LegendList::Entry> entries;
  if (s.showHotspot) {
    // A series that is filtered out loses its legend row and counts as 0 in the ring, while the
    // centre shows the total as it was given. The hide flags matter only in this branch.
    if (!s.hideMobile) entries.append({brand.accent, tr("Hotspot"), formatBytes(s.mobile)});
    if (!s.hideWifi) entries.append({brand.upload, tr("Wi\u2011Fi & Ethernet"), formatBytes(s.wifi)});
    ring->setValues(s.hideMobile ? 0 : s.mobile, s.hideWifi ? 0 : s.wifi, brand.accent, brand.upload, s.total, s.key);
    ring->setAccessibleName(tr("Hotspot %1, Wi\u2011Fi & Ethernet %2").arg(formatBytes(s.mobile), formatBytes(s.wifi)));
  } else {
    entries.append({brand.accent, tr("Download"), formatBytes(s.download)});
    entries.append({brand.upload, tr("Upload"), formatBytes(s.upload)});
    ring->setValues(s.download, s.upload, brand.accent, brand.upload, s.total, s.key);
    ring->setAccessibleName(tr("Download %1, upload %2").arg(formatBytes(s.download), formatBytes(s.upload)));
  }
  ring->setAccessibleDescription(tr("%1 total").arg(formatBytes(s.total)));
  entries.append({theme.mutedText(), s.monthly ? tr("Monthly average") : tr("Daily average"), formatBytes(s.average)});
  list->setEntries(entries);
}
