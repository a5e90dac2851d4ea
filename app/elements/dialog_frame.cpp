/*
 * Lays a modal-looking dialog over a window as a child widget: a blurred picture of the window, a
 * dark barrier and a card with text and action buttons. While it opens or closes, a snapshot of
 * the card is scaled and the real card is hidden; once open, the real card takes over. Buttons,
 * Escape and presses outside the card all end in finish, which reports the result once, returns
 * the focus and starts the closing run, after which the frame deletes itself.
 */
#include "app/elements/dialog_frame.h"

#include <algorithm>

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(color.alphaF() * alpha));
  return color;
}

// `source` blurred with a Gaussian of `radius` logical pixels.
QPixmap blurred(const QPixmap& source, double radius) {
  const double ratio = source.devicePixelRatio();
  QPixmap flat = source;
  // The blur works in device pixels: with the ratio set to 1 the scene sees the picture at its
  // full pixel size, and the radius is scaled to match, so 10 at a ratio of 2 becomes 20. The
  // ratio is put back on the result.
  flat.setDevicePixelRatio(1);
  QGraphicsScene scene;
  QGraphicsPixmapItem* item = scene.addPixmap(flat);
  auto* blur = new QGraphicsBlurEffect;
  blur->setBlurRadius(radius * ratio);
  blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
  // The item takes ownership of the effect and the scene owns the item, so both go when the scene
  // leaves scope.
  item->setGraphicsEffect(blur);
  QImage out(flat.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    QPainter painter(&out);
    painter.drawPixmap(0, 0, flat);  // keeps the edges, which the blur thins out, from showing through
    scene.render(&painter, QRectF(out.rect()), QRectF(flat.rect()));
  }
  QPixmap result = QPixmap::fromImage(out);
  result.setDevicePixelRatio(ratio);
  return result;
}

QColor cardColor(const Theme& theme) {
  return theme.brightness == Brightness::dark ? theme.colorScheme.surfaceContainerHigh : QColor(Qt::white);
}

// The 64 px circle with the dialog's icon in its tone.
class IconCircle : public QWidget {
 public:
  IconCircle(QString icon, bool destructive, QWidget* parent)
      : QWidget(parent), icon(std::move(icon)), destructive(destructive) {
    setFixedSize(DialogFrame::kIconCircle, DialogFrame::kIconCircle);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    const QColor tone = destructive ? theme.colorScheme.error : theme.brand.accentText;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width, so that the outline is not cut at the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(withAlpha(tone, 0.25), 1.5));
    painter.setBrush(withAlpha(tone, 0.12));
    painter.drawEllipse(circle);
    const double inset = (DialogFrame::kIconCircle - DialogFrame::kIconSize) / 2.0;
    AppIcons::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), icon, tone);
  }

 private:
  QString icon;
  bool destructive;
};

// A full-width action row: a filled button for the primary action, a muted text button otherwise.
class DialogButton : public QPushButton {
 public:
  DialogButton(const DialogButtonSpec& spec, QWidget* parent) : QPushButton(spec.label, parent), spec(spec) {
    setMinimumHeight(DialogFrame::kActionHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(true);  // Enter presses the focused action
    // Makes Qt repaint the button when the pointer enters or leaves, which the highlight in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the 2 px focus ring, which reaches 1 px outside the box.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = theme.components.filledButton.radius;
    QColor background = Qt::transparent;
    QColor foreground = theme.mutedText();
    if (spec.primary) {
      background = spec.destructive ? theme.colorScheme.error : theme.brand.fill;
      foreground = spec.destructive ? theme.colorScheme.onError : theme.brand.onFill;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, radius, radius);
    // The highlight is the text's colour laid thinly over the background, so it works on filled
    // and transparent buttons alike. Pressing wins over hovering.
    if (underMouse() || isDown()) {
      painter.setBrush(withAlpha(foreground, isDown() ? 0.12 : 0.08));
      painter.drawRoundedRect(box, radius, radius);
    }
    if (hasFocus()) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(theme.colorScheme.onSurface, 2));
      painter.drawRoundedRect(box, radius, radius);
    }
    const TextStyle style = theme.textTheme.titleSmall.withWeight(QFont::Bold);
    painter.setFont(style.font(font(), userTextScale()));
    painter.setPen(foreground);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  DialogButtonSpec spec;
};

// The card's rounded surface and border.
class DialogCard : public QWidget {
 public:
  explicit DialogCard(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.brand.glassBorder, 1));
    // Must stay the same colour as cardColor, which fills the scrolling area, or that area would
    // show as a patch on the card.
    painter.setBrush(theme.brightness == Brightness::dark ? theme.colorScheme.surfaceContainerHigh : QColor(Qt::white));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), DialogFrame::kCornerRadius,
                            DialogFrame::kCornerRadius);
  }
};

QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace

bool dialogShowsIconCircle(double availableHeight, double textScale, bool hasContent) {
  // Larger text leaves less room, so the height is divided by the scale: 600 px at 1.5 counts as
  // 400, enough for the circle without extra content but not with it. The max avoids a division by
  // zero.
  return availableHeight / std::max(textScale, 1e-6) >= (hasContent ? 420 : 300);
}

DialogFrame::DialogFrame(QWidget* window, Content content, DialogOutcome* outcome)
    : QWidget(window), outcome(outcome), hasExtra(content.extra != nullptr) {
  // Must happen before show(), or the dialog would be part of its own backdrop.
  blurredBackdrop = blurred(window->grab(), kBlurRadius);
  setGeometry(window->rect());
  setFocusPolicy(Qt::StrongFocus);
  card = _buildCard(content);
  window->installEventFilter(this);
  animation.setStartValue(0.0);
  animation.setEndValue(1.0);
  connect(&animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) { _step(t.toDouble()); });
  connect(&animation, &QVariantAnimation::finished, this, &DialogFrame::_settle);
  // Read before setFocus below moves the focus to the frame; finish gives it back to this widget.
  previousFocus = QApplication::focusWidget();
  show();
  raise();
  // The card needs its final size before _animate takes its snapshot.
  _layoutCard();
  setFocus(Qt::OtherFocusReason);  // keys reach the frame while the card moves in
  _animate(true);
}

DialogFrame::~DialogFrame() {
  // A frame destroyed without finish, for instance together with its window, still reports -1, the
  // same result as a dismissal.
  if (!finished && outcome) emit outcome->finished(-1);
}

QWidget* DialogFrame::_buildCard(Content& content) {
  const Theme& theme = Theme::of(parentWidget());
  const double textScale = userTextScale();
  auto* surface = new DialogCard(this);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  column->setSpacing(0);
  // This wrapper holds the circle and the 18 px beneath it, so hiding it removes the gap as well.
  iconCircle = new QWidget(body);
  auto* circleRow = new QVBoxLayout(iconCircle);
  circleRow->setContentsMargins(0, 0, 0, 18);
  circleRow->addWidget(new IconCircle(content.icon, content.destructive, iconCircle), 0, Qt::AlignHCenter);
  column->addWidget(iconCircle);

  const QFont base = parentWidget()->font();
  const TextStyle titleStyle = theme.textTheme.titleLarge.withWeight(QFont::Bold);
  column->addWidget(centredLabel(content.title, titleStyle.font(base, textScale), theme.colorScheme.onSurface, body));
  if (!content.message.isEmpty()) {
    column->addSpacing(8);
    // Escaping comes first, so that markup in the message shows as plain text while the line
    // breaks inserted afterwards still work.
    const QString html = QStringLiteral("<div align=\"center\" style=\"line-height:145%\">%1</div>")
                             .arg(content.message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    QLabel* message = centredLabel(html, theme.textTheme.bodyMedium.font(base, textScale), theme.mutedText(), body);
    message->setTextFormat(Qt::RichText);
    column->addWidget(message);
  }
  if (content.extra) {
    column->addSpacing(20);
    column->addWidget(content.extra);
  }

  auto* scroll = new QScrollArea(surface);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scrolling area is opaque in the card's colour and starts below the rounded corners.
  QPalette surfaceColours = scroll->viewport()->palette();
  surfaceColours.setColor(QPalette::Window, cardColor(theme));
  scroll->viewport()->setPalette(surfaceColours);
  scroll->viewport()->setBackgroundRole(QPalette::Window);
  scroll->viewport()->setAutoFillBackground(true);
  body->setAutoFillBackground(false);
  scroll->setWidget(body);

  auto* actions = new QVBoxLayout;
  actions->setContentsMargins(kSideMargin, 20, kSideMargin, 20);
  actions->setSpacing(kActionGap);
  for (const DialogButtonSpec& spec : content.actions) {
    auto* button = new DialogButton(spec, surface);
    // Taken before the append, so it equals the action's position in content.actions, and that is
    // the number reported to the outcome.
    const int index = int(buttons.size());
    connect(button, &QPushButton::clicked, this, [this, index] { finish(index); });
    if (spec.primary && defaultIndex < 0) defaultIndex = index;
    actions->addWidget(button);
    buttons.append(button);
  }

  // Without a primary action the first button becomes the default. With no buttons the index stays
  // negative, and Enter and the initial focus skip it.
  if (defaultIndex < 0 && !buttons.isEmpty()) defaultIndex = 0;

  auto* layout = new QVBoxLayout(surface);
  // The 1 px at the sides keeps the scrolling area off the card's border; _layoutCard subtracts
  // the same 2 px when it measures the text.
  layout->setContentsMargins(1, kContentTop, 1, 0);
  layout->setSpacing(0);
  layout->addWidget(scroll, 1);
  layout->addLayout(actions);
  return surface;
}

// Asks whether the circle itself was hidden, so the answer holds even while the card is hidden for
// an animation.
bool DialogFrame::showsIconCircle() const { return iconCircle && !iconCircle->isHidden(); }

QRect DialogFrame::cardGeometry() const { return card->geometry(); }

void DialogFrame::_layoutCard() {
  // Decided before measuring, because a hidden circle takes no space in the column's height.
  iconCircle->setVisible(dialogShowsIconCircle(height(), userTextScale(), hasExtra));
  const int width = std::min(kMaxCardWidth, this->width() - 2 * kSideMargin);
  auto* scroll = card->findChild<QScrollArea*>();
  const int bodyHeight = kContentTop + scroll->widget()->layout()->totalHeightForWidth(width - 2);
  // Item 1 is the actions layout, so this depends on _buildCard adding the scrolling area first.
  const int actionsHeight = card->layout()->itemAt(1)->sizeHint().height();
  // When the text is too tall for the window the card stops at the margins. The scrolling area has
  // the stretch, so it gives way and scrolls while the actions stay in view.
  const int height = std::min(bodyHeight + actionsHeight, this->height() - 2 * kVerticalMargin);
  card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void DialogFrame::_animate(bool open) {
  opening = open;
  // The picture is taken afresh for both directions, so the closing run shows the card as the user
  // left it. From here on, _step and _settle choose their branch by opening, which is why it is
  // set first.
  cardSnapshot = card->grab();
  card->hide();
  animation.stop();
  animation.setDuration(opening ? kOpenMs : kCloseMs);
  animation.start();
}

void DialogFrame::_step(double t) {
  // OutBack rises past 1 before it settles, so the card briefly grows beyond full size: 1.05 gives
  // a scale of 1.005. Closing starts slowly: at half time InCubic is 0.125 and shown is still
  // 0.875.
  shown = opening ? QEasingCurve(QEasingCurve::OutBack).valueForProgress(t)
                  : 1 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(t);
  update();
}

void DialogFrame::_settle() {
  if (!opening) {
    // Deletion is deferred because this runs inside a signal of the animation, which is a member
    // of the frame.
    deleteLater();
    return;
  }
  card->show();
  QWidget* focused = QApplication::focusWidget();
  // Focus already inside the card, such as in the extra content, is left alone.
  if (!card->isAncestorOf(focused) && defaultIndex >= 0) buttons[defaultIndex]->setFocus(Qt::OtherFocusReason);
}

void DialogFrame::finish(int action) {
  // Further keys, clicks or presses during the closing run stop here, so the outcome hears one
  // result. It hears it before the closing run starts, not after it.
  if (finished) return;
  finished = true;
  if (outcome) emit outcome->finished(action);
  if (previousFocus) previousFocus->setFocus(Qt::OtherFocusReason);
  _animate(false);
}

bool DialogFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    // The new size arrives through resizeEvent, which lays out the card again. The backdrop is not
    // grabbed anew; paintEvent stretches the old picture.
    setGeometry(parentWidget()->rect());
  }
  return false;
}

void DialogFrame::resizeEvent(QResizeEvent*) {
  if (card) _layoutCard();
}

void DialogFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Opacity has to stay within 0 and 1, while the scale below uses the unclamped value to show the
  // overshoot.
  const double progress = std::clamp(shown, 0.0, 1.0);
  painter.setOpacity(progress);
  painter.drawPixmap(rect(), blurredBackdrop);
  painter.fillRect(rect(), withAlpha(Qt::black, kBarrierOpacity));
  if (card->isHidden() && !cardSnapshot.isNull()) {
    const QRectF box = card->geometry();
    const double scale = 0.9 + 0.1 * shown;
    // Moving the origin to the card's centre before scaling makes the picture grow from its
    // middle, not from a corner.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.width() / 2, -box.height() / 2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF(0, 0), cardSnapshot);
  }
}

void DialogFrame::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      finish(-1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A focused button handles Enter itself, so this serves the times when the frame has the
      // focus. click() needs an enabled button, not a visible one, so it works during the opening
      // run too.
      if (defaultIndex >= 0) buttons[defaultIndex]->click();
      break;
    default:
      QWidget::keyPressEvent(event);
      // Returns past the accept below, so the base class decides about other keys.
      return;
  }
  event->accept();
}

void DialogFrame::mousePressEvent(QMouseEvent* event) {
  // The geometry holds while the card is hidden too, so a press on its moving picture does not
  // dismiss the dialog.
  if (!card->geometry().contains(event->position().toPoint())) finish(-1);
  event->accept();
}

bool DialogFrame::focusNextPrevChild(bool next) {
  // Focus stays inside the dialog: it cycles through the card's focusable elements.
  QList<QWidget*> chain;
  for (QWidget* w : card->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(card) && w->isEnabled()) chain.append(w);
  }
  // Returning true tells Qt the move was handled, which keeps Tab from leaving the dialog even
  // when nothing can take the focus.
  if (chain.isEmpty()) return true;
  const qsizetype at = chain.indexOf(focusWidget());
  const qsizetype count = chain.size();
  // Adding count - 1 steps back without going negative: from 0 of 3 it gives 2. If the focus is
  // not in the chain, as when the frame has it, the first element is taken in either direction.
  const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}
