#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/elements/dialog_frame.h"

// One action of an App dialog: its label, the value the dialog returns when it is pressed, whether it
// is the filled primary action and whether that fill is destructive (the error colour).
template <typename T>
struct DialogAction {
  QString label;
  T value;
  bool primary = false;
  bool destructive = false;
};

struct DialogOptions {
  QWidget* content = nullptr;  // an extra element below the message; the dialog takes it over
  bool destructive = false;
  QString message;
};

// Shows the frame over the App (the themed root of `context`, else its window) and waits, without
// blocking, for an action (its index) or a dismissal (none). Ends with none when that root goes away first.
QCoro::Task<std::optional<int>> showDialogFrame(QWidget* context, QList<DialogButtonSpec> actions, QString icon,
                                                QString title, DialogOptions options);

// Shows an App dialog and yields the value of the pressed action, or none when it was dismissed.
template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, QList<DialogAction<T>> actions, QString icon,
                                            QString title, DialogOptions options = {}) {
  QList<DialogButtonSpec> specs;
  for (const DialogAction<T>& action : actions) specs.append({action.label, action.primary, action.destructive});
  QCoro::Task<std::optional<int>> frame = showDialogFrame(context, specs, icon, title, options);
  const std::optional<int> chosen = co_await std::move(frame);
  if (!chosen) co_return std::nullopt;
  co_return actions[*chosen].value;
}

// Asks for a confirmation: the confirm action (primary, destructive as given) and "Cancel". True only
// when the confirm action was pressed; false when cancelled or dismissed.
QCoro::Task<bool> showConfirmDialog(QWidget* context, QString confirmLabel, QString icon, QString message,
                                    QString title, bool destructive = false);
