#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class EntranceEffect;

// A page's first appearance: each section fades in over 450 ms while rising from 12 % of its height
// below its place, with an ease-out cubic curve, each starting 70 ms after the one before. A section
// sits in a plain holder meanwhile (it may carry a graphics effect of its own, such as a card's
// shadow), and goes back into its layout when the entrance ends or is stopped.
class Entrance : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 450;
  static constexpr int kStaggerMs = 70;
  static constexpr double kRise = 0.12;

  explicit Entrance(QObject* parent = nullptr);
  ~Entrance() override;

  // `sections`, in page order, must each sit in their parent widget's layout; hidden ones are left out.
  void play(const QList<QWidget*>& sections);
  // Puts every section back in place at once.
  void stop();
  bool isRunning() const { return clock.state() == QAbstractAnimation::Running; }

 private:
  struct Stage {
    QPointer<QWidget> section;
    QPointer<QWidget> holder;
    QPointer<EntranceEffect> effect;
  };
  void _frame(double elapsedMs);

  QList<Stage> stages;
  QVariantAnimation clock;  // milliseconds since the first section began
};
