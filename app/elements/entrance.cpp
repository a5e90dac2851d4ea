/*
 * Staggers the appearance of a page's sections by wrapping each in a temporary holder whose effect
 * draws it faded and lowered. play() builds the holders and starts one clock; each tick goes
 * through _frame(), which derives every section's progress from the elapsed time. stop() undoes
 * the wrapping, and it runs when the clock finishes, before a new play() and on destruction, so
 * sections do not stay in their holders.
 */
#include "app/elements/entrance.h"

#include <algorithm>

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

// Draws its widget faded and lowered.
class EntranceEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;

  void set(double opacityValue, double dropValue) {
    opacity = opacityValue;
    drop = dropValue;
    updateBoundingRect();
    update();
  }

  // Grows downwards by the drop, so that the lowered drawing is not clipped and its old place is
  // repainted as it rises.
  QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, drop); }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setOpacity(opacity);
    painter->drawPixmap(QPointF(offset) + QPointF(0, drop), pixmap);
    painter->restore();
  }

 private:
  double opacity = 0;
  double drop = 0;
};

namespace {

// Puts `incoming` where `outgoing` sits in its parent's layout.
void swapInLayout(QWidget* outgoing, QWidget* incoming) {
  QLayout* layout = outgoing->parentWidget() ? outgoing->parentWidget()->layout() : nullptr;
  if (!layout) return;
  // replaceWidget() hands back the layout item of the outgoing widget, which the caller owns.
  delete layout->replaceWidget(outgoing, incoming);
}

}  // namespace

Entrance::Entrance(QObject* parent) : QObject(parent) {
  connect(&clock, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { _frame(value.toDouble()); });
  connect(&clock, &QVariantAnimation::finished, this, &Entrance::stop);
}

Entrance::~Entrance() { stop(); }

void Entrance::play(const QList<QWidget*>& sections) {
  stop();
  for (QWidget* section : sections) {
    if (section->isHidden() || !section->parentWidget() || !section->parentWidget()->layout()) continue;
    auto* holder = new QWidget(section->parentWidget());
    holder->setSizePolicy(section->sizePolicy());
    // The holder must take the section's place before the section moves into it, as the swap looks
    // for the section in its old layout.
    swapInLayout(section, holder);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
    section->show();
    holder->show();
    auto* effect = new EntranceEffect(holder);
    holder->setGraphicsEffect(effect);
    stages.append({section, holder, effect});
  }
  if (stages.isEmpty()) return;
  // The clock's value runs over as many units as its duration has milliseconds, so it reads as
  // elapsed time. Three sections take 450 + 2 × 70 = 590.
  const double total = kDurationMs + kStaggerMs * double(stages.size() - 1);
  clock.setStartValue(0.0);
  clock.setEndValue(total);
  clock.setDuration(int(total));
  // Applies the starting look before the clock's first tick.
  _frame(0);
  clock.start();
}

void Entrance::stop() {
  clock.stop();
  for (const Stage& stage : std::as_const(stages)) {
    // Either widget may have been destroyed meanwhile, which clears its pointer; a holder without
    // its section is still removed.
    if (!stage.holder) continue;
    if (stage.section) {
      const bool hidden = stage.section->isHidden();  // reparenting hides it
      swapInLayout(stage.holder, stage.section);
      stage.section->setVisible(!hidden);
    }
    // The section has left the holder by now, so it is not deleted along with it. Hiding takes
    // effect at once, while the deletion waits for the event loop.
    stage.holder->hide();
    stage.holder->deleteLater();
  }
  stages.clear();
}

void Entrance::_frame(double elapsedMs) {
  const QEasingCurve ease(QEasingCurve::OutCubic);
  for (qsizetype i = 0; i < stages.size(); ++i) {
    const Stage& stage = stages[i];
    if (!stage.effect || !stage.holder) continue;
    // Clamping holds a section at 0 until its turn and at 1 once it is done. The third section at
    // 365 ms has (365 - 140) / 450 = 0.5, eased to 0.875; if 200 high, it is drawn 0.12 × 200 ×
    // 0.125 = 3 pixels low.
    const double progress = std::clamp((elapsedMs - kStaggerMs * double(i)) / kDurationMs, 0.0, 1.0);
    const double shown = ease.valueForProgress(progress);
    stage.effect->set(shown, kRise * stage.holder->height() * (1 - shown));
  }
}
