#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

// Holds one content element for one value. A different value cross-fades to its new content over the
// duration; an equal value keeps the content in place (the offered content is discarded).
class ValueSwitcher : public QWidget {
  Q_OBJECT

 public:
  explicit ValueSwitcher(int durationMs, QWidget* parent = nullptr);

  // Takes `content` over; returns whether it is now shown.
  bool setContent(const QVariant& value, QWidget* content);

  QWidget* content() const { return current; }
  QVariant value() const { return currentValue; }
  bool isFading() const { return fade.state() == QAbstractAnimation::Running; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _settle();

  QVariant currentValue;
  QPointer<QWidget> current;
  QPixmap outgoing;  // the previous content, fading out beneath the new one
  QVariantAnimation fade;
};
