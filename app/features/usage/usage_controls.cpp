/*
 * Provides the controls of the usage view: chips for period and network, a bar for stepping
 * through periods, and a switch between chart and table. They are built on ChoiceChip, which
 * paints itself from its selected flag, or on a title button with fading content. Clicks are
 * reported through signals, while the setters change only what is shown and do not emit picked, so
 * an owner can set a state without hearing it back. PeriodChips and PeriodNavigator leave the
 * change itself to the owner; NetFilterChips and ViewToggle select first and then report.
 */
#include "app/features/usage/usage_controls.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/icon_button.h"
#include "app/elements/one_line_text.h"
#include "app/elements/value_switcher.h"

namespace {

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// Multiplies the existing alpha, so a colour that is already translucent gets fainter still.
QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

bool isActivateKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

// The inset of one pixel keeps the two-pixel pen inside the widget, where it is not cut off.
void paintFocusRing(QPainter& painter, const QWidget* widget, double radius) {
  if (!widget->hasFocus()) return;
  painter.setPen(QPen(Theme::of(widget).colorScheme.onSurface, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), radius, radius);
}

}  // namespace

// ---- ChoiceChip

ChoiceChip::ChoiceChip(const QString& label, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), iconName(icon) {
  setText(label);
  setAccessibleName(label);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Painting follows selected, while the button's own checked state is what a click toggles. Setting
// both here brings them back together, for instance after a click on a chip that was already
// selected.
void ChoiceChip::setSelected(bool value) {
  selected = value;
  setChecked(value);
  update();
}

// An invalid colour means that the theme's accent is used, looked up at each paint.
void ChoiceChip::setTone(QColor tone, QColor text) {
  toneColour = std::move(tone);
  textColour = std::move(text);
  update();
}

void ChoiceChip::setTextScale(double value) {
  // Fitting runs on every resize; without this return, an unchanged scale would ask for a new
  // layout each time.
  if (value == textScale) return;
  textScale = value;
  updateGeometry();
  update();
}

QFont ChoiceChip::_font() const {
  return types().labelLarge.withWeight(selected ? QFont::Bold : QFont::Medium).font(font(), textScale);
}

QSize ChoiceChip::sizeHint() const {
  // Measured in bold even when the chip is not selected, so that selecting it does not change its
  // width and shift its neighbours.
  const QFontMetricsF metrics(types().labelLarge.withWeight(QFont::Bold).font(font(), textScale));
  const double iconPart = iconName.isEmpty() ? 0 : kIconSize + 6;
  return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + iconPart + 28)),
               std::max(kHeight, int(std::ceil(metrics.height() + 14))));
}

// Allows a layout to squeeze the chip far below its text width; paintEvent then shortens the text
// with an ellipsis.
QSize ChoiceChip::minimumSizeHint() const { return {kHeight, sizeHint().height()}; }

void ChoiceChip::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  const QColor tone = toneColour.isValid() ? toneColour : theme.brand.accent;
  const QColor onTone = textColour.isValid() ? textColour : theme.brand.accentText;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(selected ? withOpacity(tone, kSelectedOpacity) : withOpacity(theme.colorScheme.onSurface, 0.05));
  // A radius above half the height is cut to that half, which gives fully round ends.
  const double r = std::min(radius, height() / 2.0);
  painter.drawRoundedRect(QRectF(rect()), r, r);
  const QFont font = _font();
  const QFontMetricsF metrics(font);
  const double iconPart = iconName.isEmpty() ? 0 : kIconSize + 6;
  // Icon and text are centred as one block, with at least 8 pixels free on each side.
  const double contentWidth = std::min(width() - 16.0, metrics.horizontalAdvance(text()) + iconPart);
  double x = (width() - contentWidth) / 2;
  if (!iconName.isEmpty()) {
    AppIcons::paint(painter, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), iconName,
                    selected ? tone : theme.mutedText());
    x += iconPart;
  }
  painter.setFont(font);
  painter.setPen(selected ? onTone : theme.mutedText());
  // The extra pixel leaves room for rounding, so that text that just fits is not shortened.
  painter.drawText(QRectF(x, 0, contentWidth - iconPart + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text(), Qt::ElideRight, contentWidth - iconPart + 1));
  paintFocusRing(painter, this, r);
}

void ChoiceChip::keyPressEvent(QKeyEvent* event) {
  // Acts when the key goes down, and once only: the repeats of a held key go to the base class
  // instead of clicking again.
  if (isActivateKey(event) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- PeriodChips

PeriodChips::PeriodChips(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  const std::pair<UsagePeriod, QString> periods[] = {{UsagePeriod::week, tr("Week")},
                                                     {UsagePeriod::month, tr("Month")},
                                                     {UsagePeriod::year, tr("Year")},
                                                     {UsagePeriod::custom, tr("Custom")}};
  for (const auto& [period, label] : periods) {
    auto* chip = new ChoiceChip(label);
    // The chip's own width is ignored, so the equal stretch factors give all four the same width.
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The lambda takes its own copy of the period, since the loop's binding refers to a local
    // array that is gone when a click arrives.
    connect(chip, &QAbstractButton::clicked, this, [this, period = period] { emit picked(period); });
    row->addWidget(chip, 1);
    chips.append(chip);
  }
  setPeriod(UsagePeriod::week);
}

void PeriodChips::setPeriod(UsagePeriod period) {
  // Compares positions with enum values, so the chips must be created in the order of UsagePeriod.
  for (int i = 0; i < chips.size(); ++i) chips[i]->setSelected(i == int(period));
}

void PeriodChips::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _fit();
}

void PeriodChips::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) _fit();
}

// Finds one text scale for all four chips, so that their labels keep the same size. It is measured
// in bold, the weight of a selected chip.
void PeriodChips::_fit() {
  QStringList labels;
  for (const ChoiceChip* chip : std::as_const(chips)) labels.append(chip->text());
  // 24 is the three gaps of 8 between four chips, and 18 is kept free inside each chip: a width of
  // 344 leaves 62 for the text.
  const double room = (width() - 24) / 4.0 - 18;
  const double scale = fitTextScaler(this, labels, types().labelLarge.withWeight(QFont::Bold), room);
  for (ChoiceChip* chip : std::as_const(chips)) chip->setTextScale(scale);
}

// ---- PeriodNavigator

namespace {

// The title of the period: a calendar icon and the text, shrunk to fit.
class PeriodTitle : public QAbstractButton {
 public:
  explicit PeriodTitle(QWidget* parent = nullptr) : QAbstractButton(parent) {
    // The width comes from the row's spare room and not from the text, so a long title cannot push
    // the arrows away.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {120, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the focus ring is painted here; the icon and the text are child widgets lying on top.
    if (isEnabled()) paintFocusRing(painter, this, 10);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (isActivateKey(event) && !event->isAutoRepeat())
      click();
    else
      QAbstractButton::keyPressEvent(event);
  }
};

// The calendar icon and the title text, as one piece that cross-fades when the title changes.
QWidget* titleContent(const QString& title, const QColor& iconColour) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* icon = new AppIcon(QStringLiteral("calendar"), 18);
  icon->setColor(iconColour);
  auto* text = new OneLineText(title, types().titleMedium.withWeight(QFont::Bold), QPalette::WindowText, Qt::AlignLeft);
  text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  text->setAccessibleName(title);
  // This stretch and the one at the end keep icon and text together in the middle.
  row->addStretch();
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addWidget(text, 0, Qt::AlignVCenter);
  row->addStretch();
  // Clicks pass through to the title button below, which would not get them otherwise.
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  return content;
}

}  // namespace

PeriodNavigator::PeriodNavigator(QWidget* parent)
    : GlassCard(new QWidget, {6, 6, 6, 6}, 18, parent),
      previous(new IconButton(QStringLiteral("chevron-left"), tr("Previous"))),
      next(new IconButton(QStringLiteral("chevron-right"), tr("Next"))),
      title(new PeriodTitle),
      titleText(new ValueSwitcher(250, title)) {
  previous->setObjectName(QStringLiteral("usage-previous"));
  next->setObjectName(QStringLiteral("usage-next"));
  title->setObjectName(QStringLiteral("usage-period-title"));
  auto* titleLayout = new QHBoxLayout(title);
  titleLayout->setContentsMargins(4, 0, 4, 0);
  titleLayout->addWidget(titleText);
  titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(content());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(previous);
  row->addWidget(title, 1);
  row->addWidget(next);
  connect(previous, &QAbstractButton::clicked, this, [this] { emit stepped(-1); });
  connect(next, &QAbstractButton::clicked, this, [this] { emit stepped(1); });
  // The title reacts only for a custom range; for the other periods a click does nothing.
  connect(title, &QAbstractButton::clicked, this, [this] {
    if (custom) emit pickRange();
  });
}

// Adapts the bar to the kind of period. A custom range has no previous period to step to, so its
// title becomes the active part: it can take focus, shows the hand cursor and says in its
// accessible name that dates can be chosen.
void PeriodNavigator::setQuery(const UsageQuery& query) {
  custom = query.period() == UsagePeriod::custom;
  previous->setEnabled(!custom);
  next->setEnabled(query.canGoNext());
  title->setFocusPolicy(custom ? Qt::StrongFocus : Qt::NoFocus);
  title->setCursor(custom ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const QString text = query.title();
  title->setAccessibleName(custom ? tr("%1, choose dates").arg(text) : text);
  titleText->setContent(text, titleContent(text, Brand::of(this).accentText));
}

// ---- NetFilterChips

NetFilterChips::NetFilterChips(QWidget* parent) : QWidget(parent) {
  const std::tuple<NetFilter, QString, QString> filters[] = {
      {NetFilter::all, tr("All"), QString()},
      {NetFilter::mobile, tr("Hotspot"), QStringLiteral("broadcast")},
      {NetFilter::wifi, tr("Wi\u2011Fi & Ethernet"), QStringLiteral("wifi")}};
  for (const auto& [filter, label, icon] : filters) {
    auto* chip = new ChoiceChip(label, icon, this);
    // Larger than half of a usual chip height, so painting cuts it down to round ends.
    chip->setRadius(40);
    connect(chip, &QAbstractButton::clicked, this, [this, filter = filter] {
      // The selection is updated before the signal goes out, so receivers already find the new
      // state.
      setFilter(filter);
      emit picked(filter);
    });
    chips.append(chip);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setFilter(NetFilter::all);
  _tone();
}

// As with the periods, the chips must stand in the order of the NetFilter values; _tone also
// relies on this.
void NetFilterChips::setFilter(NetFilter filter) {
  for (int i = 0; i < chips.size(); ++i) chips[i]->setSelected(i == int(filter));
}

// The chips store these colours, so they have to be set again when the palette changes.
void NetFilterChips::_tone() {
  const Brand& brand = Brand::of(this);
  chips[int(NetFilter::all)]->setTone(brand.accent, brand.accentText);
  chips[int(NetFilter::mobile)]->setTone(brand.accent, brand.accentText);
  chips[int(NetFilter::wifi)]->setTone(brand.upload, brand.uploadText);
}

// Arranges the chips in rows and returns the height needed. Measuring and placing share this one
// pass, so the height reported for a width is the height used; apply decides whether chips are
// moved. With a width of 200, a gap of 8 and chips of 60, 100 and 150, the first two share a row
// and the third starts another.
int NetFilterChips::_flow(int width, bool apply) const {
  int x = 0, y = 0, rowHeight = 0;
  for (ChoiceChip* chip : chips) {
    const QSize size = chip->sizeHint();
    // A chip wider than the whole row is narrowed to it and shortens its text.
    const int w = std::min(size.width(), std::max(width, 1));
    // The first chip of a row never wraps, which would only leave an empty row above it.
    if (x > 0 && x + w > width) {
      x = 0;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    if (apply) chip->setGeometry(x, y, w, size.height());
    x += w + kGap;
    rowHeight = std::max(rowHeight, size.height());
  }
  return y + rowHeight;
}

int NetFilterChips::heightForWidth(int width) const { return _flow(width, false); }

// Asks for the width that puts all chips in one row; with less, _flow wraps them.
QSize NetFilterChips::sizeHint() const {
  int width = 0;
  for (const ChoiceChip* chip : chips) width += chip->sizeHint().width() + kGap;
  return {width, ChoiceChip::kHeight};
}

void NetFilterChips::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _flow(width(), true);
}

void NetFilterChips::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) _tone();
}

// ---- ViewToggle

ViewToggle::ViewToggle(QWidget* parent)
    : QWidget(parent),
      chartSegment(new ChoiceChip(QString(), QStringLiteral("bar-chart"))),
      tableSegment(new ChoiceChip(QString(), QStringLiteral("table"))) {
  // The segments have no text, so their accessible names and tooltips are the only words that tell
  // them apart.
  chartSegment->setAccessibleName(tr("Chart"));
  tableSegment->setAccessibleName(tr("Table"));
  chartSegment->setToolTip(tr("Chart"));
  tableSegment->setToolTip(tr("Table"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (ChoiceChip* segment : {chartSegment, tableSegment}) {
    segment->setFixedSize(44, ChoiceChip::kHeight);
    row->addWidget(segment);
  }
  connect(chartSegment, &QAbstractButton::clicked, this, [this] {
    setTable(false);
    emit picked(false);
  });
  connect(tableSegment, &QAbstractButton::clicked, this, [this] {
    setTable(true);
    emit picked(true);
  });
  setTable(false);
}

// Setting both segments from one flag keeps exactly one selected, even after a click on the
// segment that was already active.
void ViewToggle::setTable(bool table) {
  chartSegment->setSelected(!table);
  tableSegment->setSelected(table);
}
