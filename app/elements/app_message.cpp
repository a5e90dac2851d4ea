/*
 * Shows a short notice near the bottom edge of a themed root widget. showAppMessage dismisses the
 * notice it finds on that root, then creates the next one as the root's direct child. The object
 * name marks the current notice: the constructor sets it, current() searches for it and dismiss()
 * clears it. The timeout and the action button both go through dismiss(), which leaves deletion to
 * the event loop.
 */
#include "app/elements/app_message.h"

#include <algorithm>

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

namespace {

constexpr const char* kMessageName = "app-message";

// The action: bold text in the inverse primary colour, a faint wash under the pointer.
class MessageButton : public QPushButton {
 public:
  MessageButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(36);
  }

  // Measures with the same font paintEvent draws with, so the text fits. A font height of 20 gives
  // max(36, 32) = 36; a height of 30 gives 42.
  QSize sizeHint() const override {
    const QFontMetrics metrics(_font());
    return {metrics.horizontalAdvance(text()) + 24, std::max(36, metrics.height() + 12)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The focus outline is 1.5 wide and centred on this box, so it reaches 0.75 outwards; the
    // inset of 1 keeps it from being clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor wash = theme.colorScheme.inversePrimary;
    if (underMouse() || isDown() || hasFocus()) {
      wash.setAlphaF(isDown() ? 0.2F : 0.12F);
      painter.setPen(hasFocus() ? QPen(theme.colorScheme.inversePrimary, 1.5) : Qt::NoPen);
      painter.setBrush(wash);
      painter.drawRoundedRect(box, 8, 8);
    }
    painter.setFont(_font());
    painter.setPen(theme.colorScheme.inversePrimary);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  QFont _font() const {
    return Theme::of(this).textTheme.labelLarge.withWeight(QFont::Bold).font(font(), userTextScale());
  }
};

}  // namespace

AppMessage* AppMessage::current(const QWidget* context) {
  if (!context) return nullptr;
  QWidget* root = themedRoot(const_cast<QWidget*>(context));
  // Looks at direct children only, which is enough because the constructor parents each message to
  // the root itself.
  return root ? root->findChild<AppMessage*>(kMessageName, Qt::FindDirectChildrenOnly) : nullptr;
}

AppMessage::AppMessage(QWidget* root, const QString& text, std::optional<MessageAction> action,
                       std::chrono::milliseconds shown)
    : QWidget(root), label(new QLabel(text, this)) {
  setObjectName(kMessageName);
  // Clicks on the notice stop here instead of passing on to the root beneath it.
  setAttribute(Qt::WA_NoMousePropagation);
  setAccessibleName(text);
  const Theme& theme = Theme::of(root);
  label->setWordWrap(true);
  label->setFont(theme.textTheme.bodyMedium.font(root->font(), userTextScale()));
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, theme.colorScheme.onInverseSurface);
  label->setPalette(colours);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding);
  row->setSpacing(8);
  row->addWidget(label, 1);
  if (action) {
    button = new MessageButton(action->label, this);
    button->setAccessibleName(action->label);
    // dismiss() runs first, so an onPress that shows another message finds no current one to
    // replace. This object and its captured onPress outlive that call because dismiss() only
    // schedules the deletion.
    connect(button, &QPushButton::clicked, this, [this, onPress = std::move(action->onPress)] {
      dismiss();
      if (onPress) onPress();
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
  // The layout of the root does not manage this widget, so the root's resize events are what keep
  // it in place.
  root->installEventFilter(this);
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, this, &AppMessage::dismiss);
  timer.start(shown);
  _place();
  show();
  raise();
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

QString AppMessage::text() const { return label->text(); }

void AppMessage::dismiss() {
  timer.stop();
  if (button) button->setEnabled(false);  // an action runs at most once
  hide();
  setObjectName({});  // no longer the current message, even before it is deleted
  deleteLater();
}

void AppMessage::_place() {
  QWidget* root = parentWidget();
  // A root 400 wide gives min(560, 368) = 368 at x = 16; one 1000 wide gives 560 at x = 220.
  const int width = std::min(kMaxWidth, root->width() - 2 * kMargin);
  // The label wraps, so the height has to be worked out from the width just chosen.
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  // On a narrow window the bottom navigation bar takes the bottom edge; the message floats above it.
  const Theme& theme = Theme::of(root);
  const int bottom = kMargin + (isRoomyLayout(root) ? 0 : int(theme.components.navigationBar.height));
  setGeometry((root->width() - width) / 2, root->height() - bottom - height, width, height);
}

bool AppMessage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) _place();
  // Returning false lets the root still handle its own event.
  return false;
}

void AppMessage::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.colorScheme.inverseSurface);
  painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

AppMessage* showAppMessage(QWidget* context, const QString& text, std::optional<MessageAction> action,
                           std::chrono::milliseconds duration) {
  if (!context) return nullptr;
  if (AppMessage* shown = AppMessage::current(context)) shown->dismiss();
  return new AppMessage(themedRoot(context), text, std::move(action), duration);
}
