/*
 * Builds card rows from an icon tile, two texts and a trailing element, and stacks such rows in a
 * card with dividers. Whether a row has a tap action decides its focus policy, cursor, accessible
 * role and painting, so the action is changed through setOnTap, which brings these into line.
 * Pointer and key events both end in the same callback.
 */
#include "app/elements/list_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/theme/theme.h"
#include "app/elements/accessible_role.h"
#include "app/elements/glass_card.h"
#include "app/elements/one_line_text.h"

namespace {

// Built at the first call and shared by the rows after that.
const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

QColor withAlphaF(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

// The tinted square behind a row's icon.
class IconTile : public QWidget {
 public:
  explicit IconTile(AppIcon* icon) {
    setFixedSize(ListRow::kIconTile, ListRow::kIconTile);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlphaF(Brand::of(this).accent, 0.14));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

}  // namespace

ListRow::ListRow(QString icon, QString title, QString subtitle, QWidget* trailing, std::function<void()> onTap,
                 QWidget* parent)
    : QWidget(parent),
      titleText(new OneLineText(title, types().titleSmall.withWeight(QFont::Bold))),
      subtitleText(wrappingText(subtitle, types().bodySmall, QPalette::PlaceholderText)),
      trailingElement(trailing),
      onTap(std::move(onTap)) {
  // From here on the plain name onTap means the parameter, which has been moved from; the member
  // needs this->.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kPadding);
  layout->setSpacing(14);
  if (!icon.isEmpty()) {
    iconView = new AppIcon(icon, kIconSize);
    layout->addWidget(new IconTile(iconView), 0, Qt::AlignVCenter);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(titleText);
  texts->addWidget(subtitleText);
  subtitleText->setVisible(!subtitle.isEmpty());
  // The stretch of 1 gives the texts the spare width and so pushes the trailing element to the
  // right edge. Adding the layout also makes this row the parent of both texts.
  layout->addLayout(texts, 1);
  if (trailing) layout->addWidget(trailing, 0, Qt::AlignVCenter);
  // Makes Qt repaint the row when the pointer enters or leaves, which the hover tint in paintEvent
  // relies on.
  setAttribute(Qt::WA_Hover);
  // Passes a copy of the member back in, so that focus, cursor, role and names are set by the same
  // path as a later change.
  setOnTap(this->onTap);
  // Gives the icon its first colour; the null event means there is nothing to hand on to QWidget.
  changeEvent(nullptr);
}

QString ListRow::title() const { return titleText->text(); }
QString ListRow::subtitle() const { return subtitleText->text(); }

void ListRow::setTitle(const QString& value) {
  titleText->setText(value);
  _updateNames();
}

void ListRow::setSubtitle(const QString& value) {
  subtitleText->setText(value);
  // A hidden label takes no room in the layout, so a row without a subtitle has no gap under its
  // title.
  subtitleText->setVisible(!value.isEmpty());
  _updateNames();
}

void ListRow::setOnTap(std::function<void()> action) {
  onTap = std::move(action);
  setFocusPolicy(onTap ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleRole(this, onTap ? QAccessible::Button : QAccessible::Grouping);
  _updateNames();
}

// The names are copies of the texts, so whatever changes a text or the action must call this
// again.
void ListRow::_updateNames() {
  // A row that acts is one control for a screen reader; a row that only holds a control names it.
  setAccessibleName(onTap ? title() : QString());
  setAccessibleDescription(onTap ? subtitle() : QString());
  // A trailing element that cannot take focus, such as a plain mark, is left unnamed.
  if (trailingElement && trailingElement->focusPolicy() != Qt::NoFocus) {
    trailingElement->setAccessibleName(title());
    trailingElement->setAccessibleDescription(subtitle());
  }
}

void ListRow::changeEvent(QEvent* event) {
  // Runs on each change event, so the icon picks up a new brand colour after a palette or style
  // change.
  if (iconView) iconView->setColor(Brand::of(this).accentText);
  if (event) QWidget::changeEvent(event);
}

void ListRow::paintEvent(QPaintEvent*) {
  if (!onTap) return;
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || pressed) painter.fillRect(rect(), withAlphaF(theme.colorScheme.onSurface, pressed ? 0.08 : 0.04));
  if (hasFocus()) {
    const double half = kFocusRingWidth / 2;
    painter.setPen(QPen(theme.colorScheme.onSurface, kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    // Half the pen plus 2 is 1.25 + 2 = 3.25, which leaves a clear 2 between the ring's outer edge
    // and the row's.
    painter.drawRoundedRect(QRectF(rect()).adjusted(half + 2, half + 2, -half - 2, -half - 2), 14, 14);
  }
}

void ListRow::mousePressEvent(QMouseEvent* event) {
  // Another button pressed meanwhile clears the flag, and the row then ignores the release.
  pressed = onTap && event->button() == Qt::LeftButton;
  update();
  QWidget::mousePressEvent(event);
}

void ListRow::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the row cancels the press. The flag is read before it is cleared below.
  const bool activate = pressed && rect().contains(event->position().toPoint());
  pressed = false;
  update();
  // Runs last, once the pressed look is already cleared.
  if (activate) onTap();
}

void ListRow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    onTap();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

class RowDivider : public QWidget {
 public:
  explicit RowDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Inset by the row padding, 16 on each side, so the line starts and ends level with the rows'
    // contents.
    painter.fillRect(rect().adjusted(ListRow::kPadding.left(), 0, -ListRow::kPadding.right(), 0),
                     Brand::of(this).glassBorder);
  }
};

QWidget* rowDivider(QWidget* parent) { return new RowDivider(parent); }

// The layout makes the body the parent of the rows and dividers, so the caller's rows belong to
// the card afterwards. Three rows get two dividers; an empty list gives an empty body.
QWidget* rowCard(const QList<QWidget*>& rows, QWidget* parent) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (i > 0) layout->addWidget(rowDivider());
    layout->addWidget(rows[i]);
  }
  return new GlassCard(body, {0, 4, 0, 4}, 20, parent);
}
