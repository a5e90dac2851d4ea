#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPromise>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include "app/elements/list_row.h"

class QAbstractButton;

// A sheet that rises from the bottom of the App with a title and one radio button per choice, the
// current one checked. Choosing one closes it with that choice; Escape, a click beside it or the
// App going away closes it with none. Up and Down move between the choices, Enter or Space picks one.
class ChoiceSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 640;
  static constexpr int kOpenMs = 250;
  static constexpr int kRowHeight = 52;

  // Shows the sheet over the App that holds `context`; the index of the choice, or none.
  static QCoro::Task<std::optional<int>> choose(QWidget* context, QString title, QStringList choices, int current);

  ~ChoiceSheet() override;

  QList<QAbstractButton*> choiceButtons() const { return buttons; }
  // Closes the sheet with the choice (-1 for none); later calls change nothing.
  void finish(int choice);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  ChoiceSheet(QWidget* root, const QString& title, const QStringList& choices, int current,
              std::shared_ptr<QPromise<int>> outcome);
  void _settle(int choice);
  void _place();
  void _moveFocus(int step);

  std::shared_ptr<QPromise<int>> outcome;
  QWidget* panel;
  QList<QAbstractButton*> buttons;
  QVariantAnimation rise;  // 0 hidden below the window, 1 in place
  double shown = 0;
};

// One choice of a ChoiceTile: a value and its text.
struct Choice {
  QVariant value;
  QString text;
};

// A settings row with a label, the text of the current value below it and an up-down mark; tapping it
// opens a ChoiceSheet of the choices in their order, and a choice calls `onChosen` with its value.
class ChoiceTile : public ListRow {
  Q_OBJECT

 public:
  ChoiceTile(QString label, QList<Choice> choices, QVariant current, std::function<void(QVariant)> onChosen,
             QWidget* parent = nullptr);

  void setCurrent(const QVariant& value);
  QVariant current() const { return currentValue; }

 private:
  QCoro::Task<> _open();

  QString label;
  QList<Choice> choices;
  QVariant currentValue;
  std::function<void(QVariant)> onChosen;
};
