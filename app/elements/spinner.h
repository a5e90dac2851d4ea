#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A small turning ring in the accent text colour that says work is under way; still under reduced
// motion. Screen readers hear it as a busy indicator named by `name`.
class Spinner : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTurnMs = 900;
  static constexpr double kStroke = 2.5;

  explicit Spinner(int size, const QString& name, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {side, side}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int side;
  QVariantAnimation turn;  // degrees
};
