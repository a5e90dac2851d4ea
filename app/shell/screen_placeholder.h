#pragma once

#include <QWidget>

// A quiet stand-in for a screen that the App does not have yet: its title and icon, muted.
class ScreenPlaceholder : public QWidget {
  Q_OBJECT

 public:
  ScreenPlaceholder(QString title, QString icon, QWidget* parent = nullptr);
  QString title() const { return heading; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString heading;
  QString icon;
};
