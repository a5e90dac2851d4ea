/*
 * Lays a dialog with a card's preview over the whole App and passes the card as a PNG to the host.
 * The two free functions at the end build the card and open the dialog, which lays itself out and
 * shows itself in its constructor. A click on Share goes through _run, _act and _share, where
 * _capture draws the card and MeterChannel hands it over. The result comes back as an optional,
 * and _run turns it into closing the dialog or showing a message. `busy` holds off a second
 * action, and the object name doubles as the mark of an open dialog.
 */
#include "app/features/share/share_dialog.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/app_log.h"
#include "app/core/error_hooks.h"
#include "app/core/meter_channel.h"
#include "app/core/product_site.h"
#include "app/core/share.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/data/speed_test_result.h"
#include "app/elements/action_button.h"
#include "app/elements/app_message.h"
#include "app/features/share/card_parts.h"
#include "app/features/share/result_card.h"
#include "app/features/share/usage_card.h"

namespace {

constexpr const char* kDialogName = "share-dialog";

}  // namespace

// The card drawn at the preview's size, with rounded corners; redrawn only when that size changes.
class CardPreview : public QWidget {
 public:
  // The pointer is guarded because the dialog's destructor deletes the card while this preview, a
  // child of the surface, still exists.
  CardPreview(QPointer<QWidget> card, QWidget* parent) : QWidget(parent), card(std::move(card)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Device pixels per card pixel, so the picture matches the screen: a preview 224 wide on a
    // screen of ratio 2 gives 2 × 224 / 360 ≈ 1.24, an image about 448 pixels wide. A failed
    // render leaves the picture null and is tried again at the next paint.
    const double ratio = devicePixelRatioF() * width() / double(ShareCard::kSize.width());
    if (card && (picture.isNull() || pictureRatio != ratio)) {
      picture = ShareCard::render(card, ratio);
      pictureRatio = ratio;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), ShareImageDialog::kPreviewRadius, ShareImageDialog::kPreviewRadius);
    painter.setClipPath(clip);
    if (picture.isNull()) {
      painter.fillRect(rect(), QColor::fromRgba(ShareCard::kBackground));
      return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), picture);
  }

 private:
  QPointer<QWidget> card;
  QImage picture;
  double pictureRatio = 0;
};

namespace {

// The dialog's rounded surface in the theme's dialog colour.
class DialogSurface : public QWidget {
 public:
  // Without this attribute a press on the surface that no child takes would travel on to the
  // dialog's own mousePressEvent.
  explicit DialogSurface(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.brand.glassBorder, 1));
    painter.setBrush(theme.brightness == Brightness::dark ? theme.components.dialog.background : QColor(Qt::white));
    const double radius = ShareImageDialog::kRadius;
    // The half-pixel inset centres the 1 px border on whole pixels, so its outer half isn't cut
    // off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }
};

}  // namespace

// The surface is initialised before the preview and the buttons, which are its children; the
// declaration order in the class has to keep that.
ShareImageDialog::ShareImageDialog(QWidget* context, Request request)
    : QWidget(themedRoot(context)),
      request(request),
      boundary(request.card),
      surface(new DialogSurface(this)),
      previewBox(new CardPreview(request.card, surface)),
      share(new ActionButton(ActionButton::Kind::filled, QStringLiteral("share"), tr("Share"), surface)),
      closer(new ActionButton(ActionButton::Kind::text, {}, tr("Close"), surface)) {
  setObjectName(kDialogName);
  setAccessibleName(request.title);
  setFocusPolicy(Qt::StrongFocus);
  const Theme& theme = Theme::of(this);
  previewBox->setAccessibleName(request.card ? request.card->accessibleName() : request.title);
  previewBox->setAccessibleDescription(request.card ? request.card->accessibleDescription() : QString());

  auto* title = new QLabel(request.title, surface);
  title->setFont(theme.textTheme.titleLarge.withWeight(QFont::Bold).font(font(), userTextScale()));
  title->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(closer);
  buttons->addWidget(share);
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 4);
  column->setSpacing(0);
  column->addWidget(title);
  column->addSpacing(kTitleGap);
  column->addWidget(previewBox, 0, Qt::AlignHCenter);
  column->addSpacing(kButtonsGap);
  column->addLayout(buttons);

  connect(closer, &QPushButton::clicked, this, &ShareImageDialog::_close);
  connect(share, &QPushButton::clicked, this,
          [this] { ErrorHooks::spawn(_run(QStringLiteral("share"), [this] { return _share(); })); });
  // The dialog is a plain child of the App's root, not a window, so it has to watch the root to
  // follow its size.
  parentWidget()->installEventFilter(this);
  // Must be read before Share takes the focus below, or _close would have nothing outside the
  // dialog to return to.
  previousFocus = QApplication::focusWidget();
  setGeometry(parentWidget()->rect());
  _layout();
  show();
  raise();
  share->setFocus(Qt::OtherFocusReason);
}

// The card has no parent widget, so it is deleted here. The guarded pointer is null if the card is
// already gone, which makes the delete harmless.
ShareImageDialog::~ShareImageDialog() { delete boundary.data(); }

QWidget* ShareImageDialog::preview() const { return previewBox; }

// A window 500 tall leaves 280 of height, which gives 224 × 280. One 800 tall leaves 580, but the
// width stops at 360 and the height follows it down to 450. Below 420 the height stays at 200,
// giving 160 × 200.
QSize ShareImageDialog::previewSize(int windowHeight) {
  const double height = std::clamp(windowHeight - 220, 200, 600);
  const double aspect = double(ShareCard::kSize.width()) / ShareCard::kSize.height();
  const double width = std::min<double>(kMaxPreviewWidth, height * aspect);
  return {int(std::lround(width)), int(std::lround(width / aspect))};
}

ShareImageDialog* ShareImageDialog::current(const QWidget* context) {
  if (!context) return nullptr;
  QWidget* root = themedRoot(const_cast<QWidget*>(context));
  // A dialog that has been closed but not yet deleted isn't found, because _close clears its name.
  return root ? root->findChild<ShareImageDialog*>(kDialogName, Qt::FindDirectChildrenOnly) : nullptr;
}

// Needs the dialog's own geometry set first, since the preview's size comes from its height.
void ShareImageDialog::_layout() {
  previewBox->setFixedSize(previewSize(height()));
  surface->adjustSize();
  const int width = std::min(surface->sizeHint().width(), this->width() - 2 * kPadding);
  // The title wraps, so the height depends on the width chosen just above. Both are capped to
  // leave a 24 px margin on each side of the window.
  const int height = std::min(surface->layout()->totalHeightForWidth(width), this->height() - 2 * kPadding);
  surface->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void ShareImageDialog::_close() {
  // An empty name means the dialog is already closing, so a second call, such as Escape followed
  // by a finished share, does nothing.
  if (objectName().isEmpty()) return;
  setObjectName({});
  if (previousFocus) previousFocus->setFocus(Qt::OtherFocusReason);
  hide();
  deleteLater();
}

QCoro::Task<> ShareImageDialog::_run(QString action, Job job) {
  if (busy) co_return;
  // The dialog can be closed and deleted while the job is awaited. `self` is then null, and no
  // member may be touched after the await before it is checked.
  QPointer<ShareImageDialog> self = this;
  busy = action;
  share->setBusy(true);
  share->setEnabled(false);
  AppLog::instance().i("Share image: " + action);
  Outcome outcome;
  try {
    outcome = co_await _act(std::move(job));
  } catch (...) {
    // An exception is logged and then ends like a share that was refused: the dialog stays open
    // with the failure message.
    AppLog::instance().w("Share image: " + action + " failed: " + ErrorHooks::describe(std::current_exception()));
    outcome = {false, kFailure};
  }
  if (!self) co_return;
  busy.reset();
  share->setBusy(false);
  share->setEnabled(true);
  QWidget* root = parentWidget();
  if (outcome.close) _close();
  if (outcome.message) showAppMessage(root, *outcome.message, std::nullopt, std::chrono::milliseconds(kMessageMs));
}

// Static and given the job by value, so the callable lives in this coroutine's own frame while its
// task runs, even if the dialog goes away.
QCoro::Task<ShareImageDialog::Outcome> ShareImageDialog::_act(Job job) {
  const std::optional<QString> result = co_await job();
  if (result) co_return Outcome{true, std::nullopt};
  co_return Outcome{false, kFailure};
}

// Draws the card anew instead of reusing the preview's picture, whose size varies with the window.
// A failed write yields none, even if some bytes have already reached the buffer.
std::optional<QByteArray> ShareImageDialog::_capture() const {
  if (!boundary) return std::nullopt;
  QByteArray png;
  {
    QImage image = ShareCard::render(boundary, ShareCard::kPixelRatio);
    if (image.isNull()) return std::nullopt;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return std::nullopt;
  }  // the rendered image is released here, whichever way the capture ended
  return png;
}

QCoro::Task<std::optional<QString>> ShareImageDialog::_share() {
  const std::optional<QByteArray> png = _capture();
  // No picture, or a dialog no longer visible, counts as a failure, and the host isn't called.
  if (!png || !isVisible()) co_return std::nullopt;
  const bool shown =
      co_await MeterChannel::shareImage(*png, windowRect(share), request.fileName, request.text, request.title);
  if (!shown) co_return std::nullopt;
  // Only the presence of a value signals success; _act doesn't read the string.
  co_return QString();
}

bool ShareImageDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    _layout();
  }
  // Returning false lets the root handle its resize as usual.
  return false;
}

void ShareImageDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::of(this).components.dialog.barrier);
}

void ShareImageDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    _close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ShareImageDialog::mousePressEvent(QMouseEvent* event) {
  // The surface's geometry is in the dialog's coordinates, as is the event's position. The press
  // is accepted either way, so it doesn't reach the App beneath.
  if (!surface->geometry().contains(event->position().toPoint())) _close();
  event->accept();
}

bool ShareImageDialog::focusNextPrevChild(bool next) {
  // Focus stays inside the dialog, moving between its two buttons.
  QWidget* to = focusWidget() == share ? closer : share;
  // Share is disabled while an action runs, so the focus then stays on Close.
  if (!to->isEnabled()) to = closer;
  to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void showShareResult(QWidget* context, const SpeedTestResult& result, TestUnit unit) {
  // Checked before the card is created, because only the dialog would delete it.
  if (!context) return;
  // The dialog belongs to the App's root and deletes itself on closing, so the pointer isn't kept.
  // The time in the file name has a dot, as Windows doesn't allow a colon there.
  new ShareImageDialog(context, {QStringLiteral("Share your result"), new ResultCard(result, unit),
                                 QStringLiteral("Test yours: ") + kProductWebsite,
                                 QStringLiteral("Speed test ") + formatDatePattern(result.time, "d MMM y HH.mm")});
}

void showShareUsage(QWidget* context, const std::vector<UsageBucket>& buckets, NetFilter filter, bool months,
                    bool hasHotspot, const QString& periodTitle) {
  if (!context) return;
  new ShareImageDialog(
      context,
      {QStringLiteral("Share your data usage"), new UsageCard(periodTitle, buckets, filter, hasHotspot, months),
       QStringLiteral("Track yours: ") + kProductWebsite, QStringLiteral("Data usage ") + periodTitle});
}
