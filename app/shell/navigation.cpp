/*
 * Creates one button per destination and arranges them as a rail or a bottom bar. The base class
 * makes the buttons before a subclass's constructor body runs, so the subclass has only to put
 * them in a layout. A click merely emits `picked` with the button's index; the selected look
 * changes when setSelected is called, which leaves that decision to the owner.
 */
#include "app/shell/navigation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_logo.h"

Navigation::Navigation(NavButton::Kind kind, QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < kDestinationCount; ++i) {
    const Destination& destination = destinations()[size_t(i)];
    // The sidebar already shows the full title, so its tooltip is the shortcut alone; the others
    // show the short label and get the title as well.
    const QString tooltip = kind == NavButton::Kind::sidebar
                                ? destinationShortcut(i)
                                : destination.title + QStringLiteral("  ") + destinationShortcut(i);
    auto* button = new NavButton(kind, destination, tooltip, this);
    connect(button, &NavButton::clicked, this, [this, i] { emit picked(i); });
    buttons[size_t(i)] = button;
  }
}

// Exactly one button ends up selected for a valid index; one outside the range, such as -1, clears
// them all.
void Navigation::setSelected(int index) {
  for (int i = 0; i < kDestinationCount; ++i) buttons[size_t(i)]->setSelected(i == index);
}

void Navigation::setBadges(const Badges& badges) {
  for (int i = 0; i < kDestinationCount; ++i) buttons[size_t(i)]->setBadge(badges[size_t(i)]);
}

NavRail::NavRail(QWidget* parent) : Navigation(NavButton::Kind::rail, parent), logo(new AppLogo(36, this)) {
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 12);
  column->setSpacing(6);
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  for (NavButton* button : buttons) column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// Measures the whole window, not the rail, which may be lower: at 560 the logo shows, at 559 it
// doesn't.
bool NavRail::showsLogo() const { return window()->height() >= kLogoMinWindowHeight; }

void NavRail::resizeEvent(QResizeEvent* event) {
  logo->setVisible(showsLogo());
  QWidget::resizeEvent(event);
}

void NavRail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::of(this).components.navigationRail.background);
}

BottomNavBar::BottomNavBar(QWidget* parent) : Navigation(NavButton::Kind::bar, parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (NavButton* button : buttons) {
    // Ignoring the width hints and giving each button the same stretch makes the places equal,
    // however long the labels are.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    row->addWidget(button, 1);
  }
}

QSize BottomNavBar::sizeHint() const { return {360, int(Theme::of(this).components.navigationBar.height)}; }

void BottomNavBar::resizeEvent(QResizeEvent* event) {
  _fitLabels();
  QWidget::resizeEvent(event);
}

void BottomNavBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) _fitLabels();
  QWidget::changeEvent(event);
}

// Finds one scale for all labels, so they stay equally large. At 360 wide each place is 72 and the
// room 64. The height is set again here because it comes from the theme, which may have changed;
// an unchanged height causes no further resize.
void BottomNavBar::_fitLabels() {
  setFixedHeight(int(Theme::of(this).components.navigationBar.height));
  QStringList labels;
  for (const Destination& destination : destinations()) labels << destination.label;
  const double room = width() / double(kDestinationCount) - 8;
  scale = fitTextScaler(this, labels, Theme::of(this).components.navigationBar.selectedLabel, room);
  for (NavButton* button : buttons) button->setLabelScale(scale);
}

void BottomNavBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Theme& theme = Theme::of(this);
  painter.fillRect(rect(), theme.components.navigationBar.background);
  // Painted after the background, which would otherwise cover this line along the top edge.
  painter.fillRect(QRectF(0, 0, width(), 1), theme.colorScheme.outlineVariant);
}
