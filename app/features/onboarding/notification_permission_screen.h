#pragma once

#include <qcoro/qcorotask.h>

// The step that asks for permission to post notifications. This desktop needs none, so it shows
// nothing and answers at once that notifications may be posted.
struct NotificationPermissionScreen {
  static QCoro::Task<bool> showIfNeeded() { co_return true; }
};
