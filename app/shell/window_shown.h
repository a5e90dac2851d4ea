#pragma once

#include <QPointer>
#include <QWidget>

#include "app/core/observable_flag.h"

// Whether the window that holds an element is on the screen: shown and not minimised. Follows the
// element into whatever window it is placed in. The live rates are listened to only while it holds.
class WindowShownFlag : public ObservableFlag {
  Q_OBJECT

 public:
  explicit WindowShownFlag(QWidget* element);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _follow();

  QPointer<QWidget> element;
  QPointer<QWidget> window;
};
