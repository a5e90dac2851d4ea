#pragma once

#include <QSize>
#include <QWidget>

class SpeedText;

// A SpeedText that keeps its natural size and is drawn scaled down when its space is narrower.
class FittedSpeedText : public QWidget {
  Q_OBJECT

 public:
  explicit FittedSpeedText(QWidget* parent = nullptr);

  SpeedText* speed() const { return text; }
  double scale() const;
  // Fits the text anew and tells screen readers of a new rate; call after giving it a new rate or unit.
  void refit();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SpeedText* text;
  QSize natural;  // the text's own size at the last fit
};
