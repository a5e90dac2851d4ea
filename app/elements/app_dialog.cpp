#include "app/elements/app_dialog.h"

#include <memory>

#include <qcoro/qcorosignal.h>

#include "app/core/theme/theme.h"

QCoro::Task<std::optional<int>> showDialogFrame(QWidget* context, QList<DialogButtonSpec> actions, QString icon,
                                                QString title, DialogOptions options) {
  if (context == nullptr || actions.isEmpty()) co_return std::nullopt;
  auto outcome = std::make_unique<DialogOutcome>();
  DialogFrame::Content content{icon, title, options.message, options.content, options.destructive, actions};
  new DialogFrame(themedRoot(context), content, outcome.get());
  const std::optional<int> chosen = co_await qCoro(outcome.get(), &DialogOutcome::finished);
  if (!chosen || *chosen < 0) co_return std::nullopt;
  co_return *chosen;
}

QCoro::Task<bool> showConfirmDialog(QWidget* context, QString confirmLabel, QString icon, QString message,
                                    QString title, bool destructive) {
  QList<DialogAction<bool>> actions{{confirmLabel, true, true, destructive},
                                    {QStringLiteral("Cancel"), false, false, false}};
  DialogOptions options;
  options.destructive = destructive;
  options.message = message;
  QCoro::Task<std::optional<bool>> dialog = showAppDialog(context, actions, icon, title, options);
  const std::optional<bool> confirmed = co_await std::move(dialog);
  co_return confirmed.value_or(false);
}
