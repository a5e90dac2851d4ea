#pragma once

#include <QAbstractButton>

// The screen's rounded buttons with an icon and a label: filled with the brand's fill ("Try again",
// "Share result"), outlined in the accent ("Test again"), or plain in the muted colour ("Cancel").
// A button like any other: it takes keyboard focus and answers Space and Enter.
class RoundedActionButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Look { filled, outlined, plain };

  static constexpr double kRadius = 16;
  static constexpr double kBorderWidth = 1.5;
  static constexpr int kIconSize = 18;
  static constexpr int kGap = 8;
  static constexpr QMargins kPadding{20, 12, 20, 12};

  RoundedActionButton(const QString& icon, const QString& text, Look look, QWidget* parent = nullptr);

  Look look() const { return style; }
  QString icon() const { return iconName; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFont _font() const;

  QString iconName;
  Look style;
};
