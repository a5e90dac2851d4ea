/*
 * Fills a small card with live readings, keeping its words and its looks apart. The constructor
 * lays the labels and icons out once; after that _rebuild replaces the texts from the live and
 * settings controllers, and _restyle renews fonts and colours when the palette changes. The card's
 * surface, border and divider are not child widgets: paintEvent draws them, taking the divider's
 * height from where the layout has put today's total.
 */
#include "app/shell/live_footer.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/features/live/live_controller.h"

namespace {

constexpr double kNowLetterSpacing = 1.2;

QLabel* label(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(parent);
  l->setAlignment(alignment);
  return l;
}

// Starts from a fresh QFont, not the label's current font, so repeated calls don't build on an
// earlier result. Only WindowText, the role a QLabel draws its text in, changes in the palette.
void styleLabel(QLabel* target, const TextStyle& style, const QColor& colour) {
  target->setFont(style.font(QFont(), userTextScale()));
  QPalette p = target->palette();
  p.setColor(QPalette::WindowText, colour);
  target->setPalette(p);
}

}  // namespace

LiveFooter::LiveFooter(QWidget* parent)
    : QWidget(parent),
      networkIcon(new AppIcon(QStringLiteral("globe"), 14, this)),
      network(label(this, Qt::AlignRight | Qt::AlignVCenter)),
      downIcon(new AppIcon(QStringLiteral("arrow-down"), 14, this)),
      down(label(this)),
      upIcon(new AppIcon(QStringLiteral("arrow-up"), 14, this)),
      up(label(this)),
      now(label(this)),
      todayLabel(label(this)),
      today(label(this, Qt::AlignRight | Qt::AlignVCenter)) {
  now->setText(QStringLiteral("NOW"));
  todayLabel->setText(QStringLiteral("Today"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(14, 12, 14, 12);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(4);
  head->addWidget(now);
  head->addStretch(1);
  head->addWidget(networkIcon);
  head->addWidget(network);
  grid->addLayout(head, 0, 0, 1, 2);
  grid->addWidget(downIcon, 1, 0);
  grid->addWidget(down, 1, 1);
  grid->addWidget(upIcon, 2, 0);
  grid->addWidget(up, 2, 1);
  grid->addItem(new QSpacerItem(0, 9), 3, 0, 1, 2);  // the divider is painted in this gap
  auto* todayRow = new QHBoxLayout;
  todayRow->addWidget(todayLabel);
  todayRow->addStretch(1);
  todayRow->addWidget(today);
  grid->addLayout(todayRow, 4, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  _restyle();
  _watch();
  _rebuild();
}

// A new reading and a changed unit both lead to the full _rebuild, so rates already on show are
// written again in the new unit.
void LiveFooter::_watch() {
  watch<LiveController>(this, [this] { _rebuild(); });
  watch<SettingsController>(this, [this] { _rebuild(); });
}

QString LiveFooter::networkText() const { return network->text(); }
QString LiveFooter::downloadText() const { return down->text(); }
QString LiveFooter::uploadText() const { return up->text(); }
QString LiveFooter::todayText() const { return today->text(); }

void LiveFooter::_rebuild() {
  const LiveController& live = read<LiveController>(this);
  const bool bits = read<SettingsController>(this).meterBits();
  // The leading :: is needed: inside the class networkIcon names the member, which hides the
  // function.
  networkIcon->setName(::networkIcon(live.net()));
  network->setText(networkLabel(live.net()));
  down->setText(formatLiveSpeed(bits, live.rx()).toString());
  up->setText(formatLiveSpeed(bits, live.tx()).toString());
  today->setText(formatBytes(double(live.today().total())));
}

void LiveFooter::_restyle() {
  const Theme& theme = Theme::of(this);
  const TextTheme& text = theme.textTheme;
  TextStyle nowStyle = text.labelSmall.withWeight(QFont::Bold);
  // nowStyle is a copy, so the spacing doesn't reach the theme's own labelSmall.
  nowStyle.letterSpacing = kNowLetterSpacing;
  styleLabel(now, nowStyle, theme.mutedText());
  styleLabel(network, text.labelSmall.withWeight(QFont::DemiBold), theme.mutedText());
  networkIcon->setColor(theme.mutedText());
  styleLabel(down, text.titleSmall.withWeight(QFont::Bold), theme.colorScheme.onSurface);
  styleLabel(up, text.titleSmall.withWeight(QFont::Bold), theme.colorScheme.onSurface);
  downIcon->setColor(theme.brand.download);
  upIcon->setColor(theme.brand.upload);
  styleLabel(todayLabel, text.labelMedium, theme.mutedText());
  styleLabel(today, text.labelMedium.withWeight(QFont::Bold), theme.colorScheme.onSurface);
}

void LiveFooter::changeEvent(QEvent* event) {
  // _restyle sets palettes on the children only, so it doesn't bring this widget another
  // PaletteChange.
  if (event->type() == QEvent::PaletteChange) _restyle();
  QWidget::changeEvent(event);
}

void LiveFooter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Theme& theme = Theme::of(this);
  painter.setPen(QPen(theme.brand.glassBorder, 1));
  painter.setBrush(theme.brand.glass);
  // The 1 wide pen is centred on the path, so the half-pixel inset keeps the whole border inside
  // the widget: at 200 wide the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  const QRect todayRow = today->geometry();
  // The grid leaves 6 above today's row, so 6.5 lands in the lowest pixel row of the spacer, and
  // the half centres the line on that row instead of smearing it over two.
  const double y = todayRow.top() - 6.5;
  painter.setPen(QPen(theme.colorScheme.outlineVariant, 1));
  painter.drawLine(QPointF(14, y), QPointF(width() - 14, y));
}
