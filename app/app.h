#pragma once

#include <QWidget>

// The App's root: everything the window shows is built inside it.
class CorvaneApp : public QWidget {
  Q_OBJECT

 public:
  explicit CorvaneApp(QWidget* parent = nullptr);

 signals:
  // Emitted once, after the root's first frame has been painted.
  void firstFramePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool painted = false;
};
