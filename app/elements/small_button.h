#pragma once

#include <QPushButton>

// A compact themed button for a card's action: filled (the brand fill with its on-fill text) or text
// (no fill, the accent text colour). It takes keyboard focus and shows a ring while it has it.
class SmallButton : public QPushButton {
  Q_OBJECT

 public:
  enum class Kind { filled, text };
  static constexpr int kHeight = 40;

  SmallButton(Kind kind, const QString& label, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font() const;
  Kind kind;
};
