/*
 * Carries a one-of-many choice from a settings row to its answer. A tap starts a coroutine that
 * creates a sheet over the App, waits on a future and hands the value at the returned index to the
 * row's callback. Sheet and coroutine share one QPromise, and the first result put into it wins;
 * the sheet's destructor settles it too, so the wait also ends when the sheet is destroyed
 * unanswered. While the sheet opens, `shown` runs from 0 to 1, and both the panel's position and
 * the strength of the barrier follow from it.
 */
#include "app/features/settings/choice_tile.h"

#include <qcoro/qcorofuture.h>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/error_hooks.h"
#include "app/core/frame_pacing.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/one_line_text.h"

namespace {

// Built on first use and kept, so repaints do not create the text theme again.
const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// A radio button drawn in the theme: a ring, filled in the accent when checked, and the label.
class SheetRadio : public QRadioButton {
 public:
  static constexpr int kRing = 20;

  SheetRadio(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    setMinimumHeight(ChoiceSheet::kRowHeight);
    setCursor(Qt::PointingHandCursor);
    // With WA_Hover Qt repaints the button when the pointer enters or leaves, which the
    // underMouse() tint in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  // Up and Down belong to the sheet, which moves the focus without choosing.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      // An ignored key event travels on through the panel to the sheet, whose keyPressEvent calls
      // _moveFocus.
      event->ignore();
      return;
    }
    QRadioButton::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
    if (underMouse() || hasFocus()) {
      QColor tint = theme.colorScheme.onSurface;
      tint.setAlphaF(hasFocus() ? 0.10f : 0.05f);
      painter.setPen(Qt::NoPen);
      painter.setBrush(tint);
      painter.drawRoundedRect(box, 14, 14);
    }
    if (hasFocus()) {
      painter.setPen(QPen(theme.colorScheme.onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 14, 14);
    }
    const QColor ring = isChecked() ? theme.components.radioSelected : theme.mutedText();
    // The 2-wide pen is centred on the outline, so insetting by 1 keeps the ring inside its 20 ×
    // 20 square; the dot, inset by 5, is 10 across.
    const QRectF circle(box.left() + 16, box.center().y() - kRing / 2.0, kRing, kRing);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (isChecked()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(ring);
      painter.drawEllipse(circle.adjusted(5, 5, -5, -5));
    }
    painter.setPen(theme.colorScheme.onSurface);
    painter.setFont(types().bodyLarge.font(font(), userTextScale()));
    // In a row 300 wide, `box` runs from 8 to 292 and `circle` from 24 to 44, so the label starts
    // at 60 and is 292 − 44 − 28 = 220 wide, ending 12 short of the box. Longer text is elided to
    // that width.
    const QRectF label(circle.right() + 16, box.top(), box.right() - circle.right() - 28, box.height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
  }
};

// The rounded top of the sheet with its drag handle. Presses on it stop here, short of the sheet.
class SheetPanel : public QWidget {
 public:
  explicit SheetPanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ComponentStyles::BottomSheet& style = Theme::of(this).components.bottomSheet;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = style.topRadius;
    QPainterPath shape;
    const QRectF box(rect());
    // Goes clockwise from the bottom left; the −90 sweeps turn the two top corners, while the
    // bottom ones stay square against the window's edge.
    shape.moveTo(box.bottomLeft());
    shape.lineTo(box.left(), box.top() + r);
    shape.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    shape.lineTo(box.right() - r, box.top());
    shape.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    shape.lineTo(box.bottomRight());
    shape.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.background);
    painter.drawPath(shape);
    if (!style.showDragHandle) return;
    QColor handle = Theme::of(this).mutedText();
    handle.setAlphaF(0.4f);
    painter.setBrush(handle);
    painter.drawRoundedRect(QRectF(box.center().x() - 16, 12, 32, 4), 2, 2);
  }
};

}  // namespace

QCoro::Task<std::optional<int>> ChoiceSheet::choose(QWidget* context, QString title, QStringList choices, int current) {
  auto outcome = std::make_shared<QPromise<int>>();
  outcome->start();
  QFuture<int> chosen = outcome->future();
  // No pointer is kept: the sheet is a child of the root and deletes itself on close. `context` is
  // not used after the wait, during which it may be destroyed.
  new ChoiceSheet(themedRoot(context), title, choices, current, outcome);
  co_await chosen;
  // A future that finished without a result counts as -1, the same as a dismissed sheet.
  const int index = chosen.resultCount() > 0 ? chosen.result() : -1;
  if (index < 0) co_return std::nullopt;
  co_return index;
}

ChoiceSheet::ChoiceSheet(QWidget* root, const QString& title, const QStringList& choices, int current,
                         std::shared_ptr<QPromise<int>> outcome)
    : QWidget(root), outcome(std::move(outcome)), panel(new SheetPanel(this)) {
  setObjectName(QStringLiteral("choice-sheet"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 32, 16, 24);
  column->setSpacing(4);
  auto* heading = new OneLineText(title, types().titleMedium.withWeight(QFont::Bold));
  column->addWidget(heading);
  column->addSpacing(8);
  for (int i = 0; i < choices.size(); ++i) {
    auto* radio = new SheetRadio(choices[i], panel);
    // setChecked does not emit clicked, so marking the current choice does not close the sheet. A
    // `current` of -1 leaves all of them unchecked.
    radio->setChecked(i == current);
    connect(radio, &QAbstractButton::clicked, this, [this, i] { finish(i); });
    column->addWidget(radio);
    buttons.append(radio);
  }
  panel->setAccessibleName(title);
  root->installEventFilter(this);
  rise.setStartValue(0.0);
  rise.setEndValue(1.0);
  rise.setDuration(kOpenMs);
  rise.setEasingCurve(QEasingCurve::OutCubic);
  connect(&rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
    shown = t.toDouble();
    _place();
  });
  setGeometry(root->rect());
  show();
  raise();
  // Without motion the animation is not started, so `shown` has to be set to its end value and the
  // panel placed by hand.
  if (FramePacing::reducedMotion()) {
    shown = 1;
    _place();
  } else {
    rise.start();
  }
  // Falls back to the first radio when `current` is out of range, and to null when there are no
  // choices.
  QAbstractButton* focused = buttons.value(current, buttons.value(0));
  if (focused) focused->setFocus(Qt::OtherFocusReason);
}

// Answers with none if nothing was chosen, for instance when the root is destroyed with the sheet
// open; after finish() this changes nothing.
ChoiceSheet::~ChoiceSheet() { _settle(-1); }

// A QPromise is finished once, so the first call decides: after finish(2), the -1 from the
// destructor is dropped.
void ChoiceSheet::_settle(int choice) {
  if (outcome->future().isFinished()) return;
  outcome->addResult(choice);
  outcome->finish();
}

void ChoiceSheet::finish(int choice) {
  // Settled before close(), which leads to deletion and the destructor's own -1.
  _settle(choice);
  close();
}

// In a 1000 × 800 sheet with a panel hint 300 high, the panel is 640 wide at x = 180; its top goes
// from 800 at `shown` 0 through 650 at 0.5 to 500 at 1. The panel leaves at least 48 free above
// it. The update() is needed because the barrier fades with `shown` as well.
void ChoiceSheet::_place() {
  const int width = std::min(kMaxWidth, this->width());
  const int height = std::min(panel->sizeHint().height(), this->height() - 48);
  const int top = this->height() - int(height * shown);
  panel->setGeometry((this->width() - width) / 2, top, width, height);
  update();
}

// No layout sizes the sheet, so it follows its parent's resizes here. Returning false lets the
// parent handle the event as usual.
bool ChoiceSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    _place();
  }
  return false;
}

void ChoiceSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor barrier = Theme::of(this).components.bottomSheet.barrier;
  barrier.setAlphaF(float(barrier.alphaF() * shown));
  painter.fillRect(rect(), barrier);
}

void ChoiceSheet::_moveFocus(int step) {
  const int at = int(buttons.indexOf(qobject_cast<QAbstractButton*>(focusWidget())));
  const int count = int(buttons.size());
  if (count == 0) return;
  // Adding `count` keeps the left side of % from going negative: of three choices, up from 0 gives
  // (0 − 1 + 3) % 3 = 2, and down from 2 gives 0. With no radio focused, either direction goes to
  // the first.
  const int next = at < 0 ? 0 : (at + step + count) % count;
  buttons[next]->setFocus(Qt::TabFocusReason);
}

void ChoiceSheet::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      finish(-1);
      break;
    case Qt::Key_Up:
      _moveFocus(-1);
      break;
    case Qt::Key_Down:
      _moveFocus(1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (const int at = int(buttons.indexOf(qobject_cast<QAbstractButton*>(focusWidget()))); at >= 0) finish(at);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

// Only a press beside the panel dismisses the sheet; one on its heading or padding does nothing.
void ChoiceSheet::mousePressEvent(QMouseEvent* event) {
  if (!panel->geometry().contains(event->position().toPoint())) finish(-1);
  // Accepted in both cases, so a press does not go on to the widget that holds the sheet.
  event->accept();
}

// Tab stays among the choices while the sheet is open.
bool ChoiceSheet::focusNextPrevChild(bool next) {
  _moveFocus(next ? 1 : -1);
  return true;
}

ChoiceTile::ChoiceTile(QString label, QList<Choice> choices, QVariant current, std::function<void(QVariant)> onChosen,
                       QWidget* parent)
    : ListRow({}, label, {}, new AppIcon(QStringLiteral("chevrons-up-down"), 20), {}, parent),
      label(std::move(label)),
      choices(std::move(choices)),
      onChosen(std::move(onChosen)) {
  // The base class is initialised before the members, so it receives `label` before that is moved
  // from; setCurrent comes last because it searches the `choices` member.
  setOnTap([this] { ErrorHooks::spawn(_open()); });
  setCurrent(current);
}

// A value that matches no choice leaves the subtitle empty; if several match, the last one counts,
// as in _open.
void ChoiceTile::setCurrent(const QVariant& value) {
  currentValue = value;
  QString text;
  for (const Choice& choice : std::as_const(choices))
    if (choice.value == value) text = choice.text;
  if (text != subtitle()) setSubtitle(text);
}

QCoro::Task<> ChoiceTile::_open() {
  QPointer<ChoiceTile> self(this);
  QStringList texts;
  int current = -1;
  for (qsizetype i = 0; i < choices.size(); ++i) {
    texts << choices[i].text;
    if (choices[i].value == currentValue) current = int(i);
  }
  const std::optional<int> chosen = co_await ChoiceSheet::choose(this, label, texts, current);
  // The tile may be destroyed while the sheet is open, so no member is touched before this check.
  if (!self || !chosen) co_return;
  // The tile's own value stays as it was; a new one is shown once setCurrent is called.
  onChosen(choices[*chosen].value);
}
