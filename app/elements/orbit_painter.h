#pragma once

#include <QColor>
#include <QSizeF>
#include <QWidget>

#include "app/core/frame_pacing.h"

class QPainter;

// A short arc of the ring's radius that fades in from its trailing end, with its leading end at the
// animation value × a full turn from the top.
class OrbitPainter {
 public:
  struct Inputs {
    QColor colour;
    double value = 0;  // 0..1, one turn
  };

  explicit OrbitPainter(Inputs inputs) : in(std::move(inputs)) {}

  const Inputs& inputs() const { return in; }
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const OrbitPainter& previous) const;

  // The arc's angular length, about 81.8°.
  static double length();

 private:
  Inputs in;
};

// The idle decoration around the speed ring: an OrbitPainter turning once every 2.6 s on the paced
// ticker while the orbit is shown, in a colour that its owner may change.
class Orbit : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTurnMs = 2600;

  explicit Orbit(QColor colour, QWidget* parent = nullptr);

  void setColour(const QColor& colour);
  double value() const { return painter.inputs().value; }
  bool isTurning() const { return ticker.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _show(OrbitPainter next);

  OrbitPainter painter;
  PacedTicker ticker;
};
