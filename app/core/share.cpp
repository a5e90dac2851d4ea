/*
 * Offers a text in the host's share picker beside a widget, or copies it and shows a message if
 * sharing fails while the widget still exists.
 */
#include "app/core/share.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "app/core/meter_channel.h"
#include "app/elements/app_message.h"

std::optional<QRectF> windowRect(const QWidget* element) {
  if (!element || !element->isVisible() || element->size().isEmpty()) return std::nullopt;
  const QWidget* window = element->window();
  return QRectF(element->mapTo(window, QPoint(0, 0)), element->size());
}

QCoro::Task<> shareOrCopy(QWidget* context, QString text) {
  // The widget may be deleted during the await; QPointer then reads null, which a raw pointer
  // would not show.
  QPointer<QWidget> guard = context;
  const bool shared = co_await MeterChannel::shareText(text, windowRect(context));
  if (shared || !guard) co_return;
  QGuiApplication::clipboard()->setText(text);
  showAppMessage(guard, QStringLiteral("Link copied, paste it anywhere"));
}
