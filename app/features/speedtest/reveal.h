#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

// Holds content that appears with a short entrance: its area grows to the content's height while the
// content fades in and rises from 15 % of its height below its place, 350 ms, ease-out cubic. Hidden,
// it takes no room.
class Reveal : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 350;
  static constexpr double kRise = 0.15;

  explicit Reveal(QWidget* parent = nullptr);

  // Shows `content` (taken over; the previous one is deleted) with the entrance, or nothing.
  void setContent(QWidget* content);
  QWidget* content() const { return body; }
  // 0 when the entrance begins, 1 when it is over.
  double amount() const { return shown; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int _contentHeight(int width) const;
  void _place();

  QPointer<QWidget> body;
  QGraphicsOpacityEffect* fade = nullptr;
  QVariantAnimation entrance;
  double shown = 1;
};
