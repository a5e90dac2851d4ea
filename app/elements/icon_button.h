#pragma once

#include <QAbstractButton>

// A round button 40 across showing one line icon, named by its tooltip (for pointer and screen reader
// alike); dimmed while disabled, ringed while it has keyboard focus. Enter and Return press it as Space does.
class IconButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kSize = 40;
  static constexpr int kIconSize = 20;

  IconButton(const QString& icon, const QString& name, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString iconName;
};
