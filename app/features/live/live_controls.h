#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// The live screen's two controls, drawn by hand so they follow the App's theme. Both take keyboard
// focus and answer Space like any button.

// An on/off switch: a rounded track with a round thumb, the accent track and a white thumb when on.
// `clicked(bool)` reports the user's choice; setChecked does not.
class MeterSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr QSize kSize{52, 32};
  static constexpr int kThumbInset = 4;
  static constexpr int kSlideMs = 150;

  explicit MeterSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return kSize; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double position = 0;  // 0 = thumb at the off end, 1 = at the on end
  QVariantAnimation slide;
};

// A round icon button showing the "refresh" icon, which turns while the refresh it started runs.
class RefreshButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kSize = 36;
  static constexpr int kIconSize = 20;
  static constexpr int kTurnMs = 900;

  explicit RefreshButton(QWidget* parent = nullptr);

  void setSpinning(bool value);
  bool isSpinning() const { return spinning; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool spinning = false;
  QVariantAnimation turn;  // degrees
};
