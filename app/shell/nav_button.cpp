/*
 * Draws a navigation button by hand on top of QAbstractButton, which supplies clicks and focus.
 * The kind, fixed at construction, decides the size hint, the label's font and which of two
 * painters runs; both painters draw the icon and its badge through _paintIcon. The setters only
 * store a value and ask for a repaint, so the look is worked out at paint time from that state,
 * the hover and the current theme. Hovering also drives a one-shot timer that shows the tooltip in
 * place of Qt's own.
 */
#include "app/shell/nav_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "app/core/app_icons.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

namespace {

constexpr int kSidebarHeight = 44;
constexpr int kSidebarIcon = 20;
constexpr int kStackedIcon = 24;
constexpr QSizeF kIndicator{56, 32};
constexpr double kBadgeRadius = 4;

// Takes the colour by value, so the theme's own colour keeps its alpha.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace

NavButton::NavButton(Kind kind, const Destination& destination, QString tooltip, QWidget* parent)
    : QAbstractButton(parent), kind(kind), destination(destination), tooltip(std::move(tooltip)) {
  // With TabFocus a mouse click doesn't take the focus, so clicking leaves no focus ring behind.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(kind == Kind::sidebar ? destination.title : destination.label);
  // The parameter has been moved from by now and hides the member, hence this->.
  setAccessibleDescription(this->tooltip);
  tooltipTimer.setSingleShot(true);
  tooltipTimer.setInterval(kTooltipDelayMs);
  connect(&tooltipTimer, &QTimer::timeout, this, [this] {
    if (underMouse() && !this->tooltip.isEmpty())
      QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), this->tooltip, this);
  });
}

void NavButton::setSelected(bool value) {
  if (selected == value) return;
  selected = value;
  update();
}

void NavButton::setBadge(bool value) {
  if (badge == value) return;
  badge = value;
  update();
}

void NavButton::setLabelScale(double value) {
  // Skips the repaint when the scale differs by no more than rounding.
  if (qFuzzyCompare(labelScale, value)) return;
  labelScale = value;
  update();
}

QSize NavButton::sizeHint() const {
  switch (kind) {
    case Kind::sidebar:
      return {200, kSidebarHeight};
    case Kind::rail:
      return {80, 64};
    case Kind::bar:
      break;
  }
  return {64, int(Theme::of(this).components.navigationBar.height)};
}

QFont NavButton::_labelFont() const {
  const Theme& theme = Theme::of(this);
  if (kind == Kind::sidebar) {
    TextStyle style = theme.textTheme.titleSmall.withWeight(selected ? QFont::Bold : QFont::Medium);
    return style.font(font(), userTextScale());
  }
  const ComponentStyles::Navigation& nav =
      kind == Kind::rail ? theme.components.navigationRail : theme.components.navigationBar;
  const TextStyle& style = selected ? nav.selectedLabel : nav.unselectedLabel;
  // The bar's labels use the scale handed in through setLabelScale, which is the same for each of
  // its buttons; the rail's follow the user's text scale directly.
  return style.font(font(), kind == Kind::bar ? labelScale : userTextScale());
}

void NavButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (kind == Kind::sidebar)
    _paintSidebar(painter);
  else
    _paintStacked(painter);
  if (hasFocus()) {
    painter.setPen(QPen(palette().windowText().color(), 1.5));
    // The painters above may leave a brush set, which would fill the ring and cover the button.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }
}

void NavButton::_paintSidebar(QPainter& painter) {
  const Theme& theme = Theme::of(this);
  // The fill is 2 short of the button at top and bottom, which keeps neighbouring fills apart even
  // without layout spacing.
  const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
  if (selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(theme.brand.accent, kSidebarTint));
    painter.drawRoundedRect(box, 12, 12);
  } else if (underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(theme.colorScheme.onSurface, 0.05));
    painter.drawRoundedRect(box, 12, 12);
  }
  const QColor colour = selected ? theme.brand.accentText : theme.colorScheme.onSurface;
  const QRectF icon(14, box.center().y() - kSidebarIcon / 2.0, kSidebarIcon, kSidebarIcon);
  _paintIcon(painter, icon, selected ? colour : theme.mutedText(), selected ? kSelectedStroke : kStroke);
  painter.setFont(_labelFont());
  painter.setPen(colour);
  // Leaves 12 before and 12 after the text. In a button 204 wide the icon spans 14 to 34, so the
  // text starts at 46 and is 204 - 34 - 24 = 146 wide; a longer title is elided.
  const QRectF text(icon.right() + 12, box.top(), box.right() - icon.right() - 24, box.height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(destination.title, Qt::ElideRight, int(text.width())));
}

// The rail's and the bottom bar's look: the icon on an indicator pill, the label below it.
void NavButton::_paintStacked(QPainter& painter) {
  const Theme& theme = Theme::of(this);
  const ComponentStyles::Navigation& nav =
      kind == Kind::rail ? theme.components.navigationRail : theme.components.navigationBar;
  const QFont font = _labelFont();
  const double labelHeight = QFontMetricsF(font).height();
  // Centres pill, gap of 4 and label as one block. With a height of 64 and a label 16 high, top is
  // (64 - 32 - 4 - 16) / 2 = 6: the pill spans 6 to 38 and the label 42 to 58.
  const double top = (height() - kIndicator.height() - 4 - labelHeight) / 2;
  const QRectF pill(width() / 2.0 - kIndicator.width() / 2, top, kIndicator.width(), kIndicator.height());
  if (selected || underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? nav.indicator : withAlpha(theme.colorScheme.onSurface, 0.05));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  }
  const QRectF icon(pill.center().x() - kStackedIcon / 2.0, pill.center().y() - kStackedIcon / 2.0, kStackedIcon,
                    kStackedIcon);
  _paintIcon(painter, icon, selected ? nav.selectedIcon : nav.unselectedIcon, selected ? kSelectedStroke : kStroke);
  painter.setFont(font);
  // A label style may carry no colour of its own; the muted text colour then stands in.
  painter.setPen((selected ? nav.selectedLabel : nav.unselectedLabel).color.value_or(theme.mutedText()));
  painter.drawText(QRectF(0, pill.bottom() + 4, width(), labelHeight), Qt::AlignCenter, destination.label);
}

void NavButton::_paintIcon(QPainter& painter, const QRectF& box, const QColor& color, double stroke) {
  AppIcons::paint(painter, box, destination.icon, color, stroke);
  if (!badge) return;
  // The outline in the page's colour sets the dot off from the icon's strokes. The dot is centred
  // 1 inside the icon's top right corner, so it reaches past the icon's box.
  painter.setPen(QPen(Theme::of(this).pageBackground, 1.5));
  painter.setBrush(Theme::of(this).colorScheme.error);
  painter.drawEllipse(QPointF(box.right() - 1, box.top() + 1), kBadgeRadius, kBadgeRadius);
}

void NavButton::keyPressEvent(QKeyEvent* event) {
  // The base class presses on Space; Return and the keypad's Enter are added here. Returning early
  // leaves the event accepted, so it doesn't go on to the parent widget.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void NavButton::enterEvent(QEnterEvent* event) {
  tooltipTimer.start();
  // Both painters read underMouse(), so entering and leaving each need a repaint.
  update();
  QAbstractButton::enterEvent(event);
}

void NavButton::leaveEvent(QEvent* event) {
  tooltipTimer.stop();
  QToolTip::hideText();
  update();
  QAbstractButton::leaveEvent(event);
}

bool NavButton::event(QEvent* event) {
  // The tooltip has its own delay; Qt's would show it a second time.
  if (event->type() == QEvent::ToolTip) return true;
  return QAbstractButton::event(event);
}
