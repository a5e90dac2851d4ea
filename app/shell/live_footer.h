#pragma once

#include <QWidget>

class QLabel;
class AppIcon;

// The sidebar's small card of what happens now: the network, the download and upload rates in the
// user's unit, and today's total. Follows the live controller and the rate-unit setting.
class LiveFooter : public QWidget {
  Q_OBJECT

 public:
  explicit LiveFooter(QWidget* parent = nullptr);

  QString networkText() const;
  QString downloadText() const;
  QString uploadText() const;
  QString todayText() const;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _rebuild();
  void _restyle();
  void _watch();

  AppIcon* networkIcon;
  QLabel* network;
  AppIcon* downIcon;
  QLabel* down;
  AppIcon* upIcon;
  QLabel* up;
  QLabel* now;
  QLabel* todayLabel;
  QLabel* today;
  bool watching = false;
};
