/*
 * Replaces the geometry and painting of scroll bars through a proxy style, and puts that style on
 * the bars below a root through an event filter on the application. Position flows one way:
 * subControlRect places the handle over the bar's full thickness for hit testing, and handleRect
 * narrows that same rectangle for drawing, so the two cannot drift apart. One style object serves
 * the bars of a root and lives as long as the filter object.
 */
#include "app/elements/themed_scroll_bar.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "app/core/theme/theme.h"

// QProxyStyle takes ownership of its base, so a fresh style is created by name; passing the
// application's own instance would tie its life to this object.
ThemedScrollBarStyle::ThemedScrollBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int ThemedScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent:
      return kExtent;
    case PM_ScrollBarSliderMin:
      return kMinimumHandle;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int ThemedScrollBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                    QStyleHintReturn* returnData) const {
  // A press beside the handle moves the handle there, as on most desktops today.
  if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return true;
  if (hint == SH_ScrollBar_ContextMenu) return false;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ThemedScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                           SubControl subControl, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || bar == nullptr)
    return QProxyStyle::subControlRect(control, option, subControl, widget);
  const bool horizontal = bar->orientation == Qt::Horizontal;
  const QRect track = bar->rect;
  const int length = horizontal ? track.width() : track.height();
  const int range = bar->maximum - bar->minimum;
  // The handle's share of the track is the page's share of the content: length 200, range 800 and
  // page 200 give 200 * 200 / 1000 = 40. The 64-bit product keeps long content from overflowing.
  // On a track shorter than the minimum handle the lower bound drops to the track's length, since
  // std::clamp needs its bounds in order.
  const int handle = range <= 0 ? length
                                : std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)),
                                             std::min(kMinimumHandle, length), length);
  // The handle travels over length - handle, not the whole track: with length 200 and handle 40,
  // position 400 of 800 starts at 80, leaving 80 before the handle and 80 after it.
  const int start =
      sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
  auto span = [&](int from, int size) {
    return horizontal ? QRect(track.left() + from, track.top(), size, track.height())
                      : QRect(track.left(), track.top() + from, track.width(), size);
  };
  QRect result;
  switch (subControl) {
    case SC_ScrollBarGroove:
      result = track;
      break;
    case SC_ScrollBarSlider:
      result = span(start, handle);
      break;
    case SC_ScrollBarSubPage:
      result = span(0, start);
      break;
    case SC_ScrollBarAddPage:
      result = span(start + handle, length - start - handle);
      break;
    default:  // no arrow buttons, no first and last buttons
      return {};
  }
  // Mirrors a horizontal bar in right-to-left layouts; a vertical part fills the track's width and
  // so stays where it is.
  return visualRect(bar->direction, track, result);
}

QRectF ThemedScrollBarStyle::handleRect(const QStyleOptionSlider& option, QRect slider) {
  if (option.maximum <= option.minimum || slider.isEmpty()) return {};
  // The sunken state can also come from a press beside the handle, so it counts only while the
  // handle is the active part.
  const bool active = option.state.testFlag(State_MouseOver) ||
                      (option.state.testFlag(State_Sunken) && option.activeSubControls.testFlag(SC_ScrollBarSlider));
  const double thickness = active ? kWide : kThin;
  const QRectF area(slider);
  if (option.orientation == Qt::Horizontal) {
    return QRectF(area.left() + kEndInset, area.center().y() - thickness / 2, area.width() - 2 * kEndInset, thickness);
  }
  // A 10 by 40 slider at (0, 80) gives a resting handle from x 3 to 7 and y 82 to 118.
  return QRectF(area.center().x() - thickness / 2, area.top() + kEndInset, thickness, area.height() - 2 * kEndInset);
}

void ThemedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || bar == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // The handle is the only part painted, and it is empty when there is nothing to scroll, so such
  // a bar draws nothing.
  const QRectF handle = handleRect(*bar, subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget));
  if (handle.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(Theme::of(widget).colorScheme.outline);
  const double radius = std::min(handle.width(), handle.height()) / 2;
  painter->drawRoundedRect(handle, radius, radius);
  painter->restore();
}

void ThemedScrollBarStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Hover events widen the handle under the pointer.
  if (qobject_cast<QScrollBar*>(widget)) widget->setAttribute(Qt::WA_Hover);
}

// ---- ThemedScrollBars

ThemedScrollBars::ThemedScrollBars(QWidget* root) : QObject(root), root(root), style(new ThemedScrollBarStyle) {
  // QWidget::setStyle takes no ownership, so the style needs a parent of its own.
  style->setParent(this);
  // Bars made later are found only through this filter, which sees events for the application's
  // objects; the loop below covers those already there.
  qApp->installEventFilter(this);
  for (QScrollBar* bar : root->findChildren<QScrollBar*>()) _adopt(bar);
}

void ThemedScrollBars::install(QWidget* root) {
  // A repeated call finds the filter object among the root's direct children and changes nothing.
  // One that belongs to a widget further down does not count.
  if (root->findChild<ThemedScrollBars*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) new ThemedScrollBars(root);
}

bool ThemedScrollBars::isThemed(const QScrollBar* bar) { return qobject_cast<ThemedScrollBarStyle*>(bar->style()); }

// A bar is adopted when it is first polished or shown: by then it sits where it will stay.
bool ThemedScrollBars::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
    if (auto* bar = qobject_cast<QScrollBar*>(watched); bar && root->isAncestorOf(bar)) _adopt(bar);
  }
  return false;
}

void ThemedScrollBars::_adopt(QScrollBar* bar) {
  // setStyle polishes the bar and sends it a style change, so a bar that already has the style is
  // left alone at later shows.
  if (bar->style() != style) bar->setStyle(style);
  // Screen readers otherwise announce a bare, nameless scroll bar.
  if (bar->accessibleName().isEmpty())
    bar->setAccessibleName(bar->orientation() == Qt::Vertical ? tr("Scroll up and down") : tr("Scroll left and right"));
}
