#pragma once

#include <QDate>
#include <QWidget>

#include "app/core/meter_channel.h"
#include "app/elements/glass_card.h"

class OneLineText;
class WordWrapText;

// The share of the data plan used, as a bar in the accent colour (the error colour from 100 %).
class PlanBar : public QWidget {
  Q_OBJECT

 public:
  explicit PlanBar(QWidget* parent = nullptr);
  void setShare(double share);
  double share() const { return value; }
  QSize sizeHint() const override { return {200, 10}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value = 0;
};

// The Live page's data plan card: used of allowance with its bar, the days left in the cycle and the
// pace: the usage projected to the cycle's end, and the day the allowance runs out at that pace.
class PlanCard : public GlassCard {
  Q_OBJECT

 public:
  explicit PlanCard(QWidget* parent = nullptr);
  void showPlan(const PlanState& plan, const QDate& today);

 private:
  OneLineText* share;
  OneLineText* amount;
  PlanBar* bar;
  WordWrapText* days;
  WordWrapText* pace;
};
